#pragma once

#include <functional>

namespace wexolt::test_support {

// Runs the work on a thread of its own on which unshare(2) fails with EPERM, as on a system
// that allows no namespaces; the processes it starts inherit that. Waits for the work to end.
void RunWhereNamespacesAreDenied(const std::function<void()>& work);

// Runs the work on a thread of its own that has dropped to an unprivileged user (the thread
// alone: the rest of the process keeps its user). Waits for the work to end.
void RunAsUnprivilegedUser(const std::function<void()>& work);

}  // namespace wexolt::test_support
