/*
 * Tests the automation layer with no real server behind it. ScriptedObject acts as the dispatch
 * object and answers every call with a value the test sets. TestDriver exposes the protected
 * InvokeHelper of DispatchDriver, so a property read can be made with any expected result type.
 * The tests cover the Variant error and boolean values, a driver that holds no object, the
 * driver's check of the returned type, and how AutomationRegistry creates registered servers only
 * on threads that called InitializeAutomationForThread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "platform/automation/automation_registry.h"
#include "platform/automation/dispatch_driver.h"

namespace wexolt::platform {
namespace {

// A server object that answers every call with a value chosen by the test.
class ScriptedObject final : public Dispatch {
 public:
  // The value every Invoke returns; tests change it between calls.
  Variant answer;
  // Counts Invoke calls, including those whose answer the driver then rejects.
  int calls = 0;
  Variant Invoke(DispId, InvokeKind, ResultType, std::span<const Argument>) override {
    ++calls;
    return answer;
  }
};

class TestDriver : public DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;
  // Reads property 1 through InvokeHelper, so each call reaches Invoke once with the result type
  // the test asks for.
  Variant Get(ResultType result) { return InvokeHelper(1, InvokeKind::kPropertyGet, result); }
};

TEST(AutomationVariant, OmittedIsAnErrorValueOfParamNotFound) {
  const Variant omitted = Variant::Omitted();
  EXPECT_EQ(omitted.Type(), VariantType::kError);
  EXPECT_EQ(static_cast<std::uint32_t>(omitted.Integer()), 0x80020004u);
  EXPECT_TRUE(omitted.IsOmitted());
  EXPECT_FALSE(Variant::Error(0).IsOmitted());
  // A true boolean is stored as -1, with all bits set, and false as 0.
  EXPECT_EQ(Variant::Bool(true).Integer(), -1);
  EXPECT_EQ(Variant::Bool(false).Integer(), 0);
}

TEST(AutomationDriver, AnEmptyDriverCallsNothingAndRaisesNothing) {
  TestDriver empty;
  EXPECT_FALSE(empty.HasObject());
  // With no object, each result type comes back as its empty value (a null object, empty text,
  // zero) and nothing throws.
  EXPECT_NO_THROW({
    EXPECT_EQ(empty.Get(ResultType::kDispatch).Object(), nullptr);
    EXPECT_EQ(empty.Get(ResultType::kBstr).Text(), "");
    EXPECT_EQ(empty.Get(ResultType::kI4).Integer(), 0);
  });
}

TEST(AutomationDriver, ChecksTheResultTypeItAskedFor) {
  auto object = std::make_shared<ScriptedObject>();
  TestDriver driver(object);

  object->answer = Variant::Bstr("12.0");
  EXPECT_EQ(driver.Get(ResultType::kBstr).Text(), "12.0");
  // Text returned where an object was asked for throws AutomationError rather than being
  // converted.
  EXPECT_THROW(driver.Get(ResultType::kDispatch), AutomationError);

  object->answer = Variant();  // no object comes back
  EXPECT_EQ(driver.Get(ResultType::kDispatch).Object(), nullptr);
  EXPECT_THROW(driver.Get(ResultType::kBstr), AutomationError);

  object->answer = Variant::I4(3);  // whatever a call without result gives is dropped
  EXPECT_EQ(driver.Get(ResultType::kNone).Type(), VariantType::kEmpty);
  EXPECT_EQ(driver.Get(ResultType::kI4).Integer(), 3);
  object->answer = Variant::Bstr("3");
  // Text that holds a number is not converted to an integer either.
  EXPECT_THROW(driver.Get(ResultType::kI4), AutomationError);
  // Seven calls reached the object, the three that threw included.
  EXPECT_EQ(object->calls, 7);

  driver.ReleaseDispatch();
  // After the release, only the test's own reference to the object remains.
  EXPECT_EQ(object.use_count(), 1);
}

TEST(AutomationRegistry, CreatesOnlyRegisteredServersOnInitialisedThreads) {
  AutomationRegistry registry;
  auto made = std::make_shared<ScriptedObject>();
  registry.Register("Test.Server", [made] { return made; });
  registry.Register("Test.Broken", [] { return std::shared_ptr<Dispatch>(); });

  std::shared_ptr<Dispatch> fromOtherThread;
  // The factory is never reached from a thread that did not initialise automation.
  std::thread([&] { fromOtherThread = registry.Create("Test.Server"); }).join();
  EXPECT_EQ(fromOtherThread, nullptr) << "a thread that never initialised automation";

  InitializeAutomationForThread();
  EXPECT_EQ(registry.Create("Test.Server"), made);
  // A factory that returns null, an unknown name and, below, an unregistered name all give null.
  EXPECT_EQ(registry.Create("Test.Broken"), nullptr);
  EXPECT_EQ(registry.Create("Test.Missing"), nullptr);
  registry.Unregister("Test.Server");
  EXPECT_EQ(registry.Create("Test.Server"), nullptr);
}

TEST(AutomationRegistry, TheProgramsOwnRegistryStartsNoWordProcessor) {
  InitializeAutomationForThread();
  DispatchDriver word;
  // The default registry has no server under that name, so creation fails and the driver stays
  // empty.
  EXPECT_FALSE(word.CreateDispatch("Word.Application"));
  EXPECT_FALSE(word.HasObject());
}

}  // namespace
}  // namespace wexolt::platform
