/*
 * Points TMPDIR at a folder for the scope's lifetime and reports the program's private temporary
 * folder under it.
 */
#include "support/private_temp_scope.h"

#include "platform/temp_folder.h"

namespace wexolt::test_support {

// root_ is declared before tmpDir_, so the fresh folder exists before TMPDIR points at it.
PrivateTempScope::PrivateTempScope() : root_(std::in_place), tmpDir_(root_->Path().c_str()) {}

PrivateTempScope::PrivateTempScope(const std::string& root) : tmpDir_(root.c_str()) {}

std::string PrivateTempScope::PrivateFolder() const { return platform::GetPrivateTempFolder(); }

}  // namespace wexolt::test_support
