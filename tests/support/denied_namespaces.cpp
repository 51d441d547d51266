/*
 * Runs test work on a separate thread whose rights are narrowed, and joins it. One function
 * installs a seccomp filter that makes unshare fail with EPERM; the other switches that thread
 * alone to the nobody user and group. Both first check that unshare really fails before running
 * the work.
 */
#include "support/denied_namespaces.h"

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <thread>

namespace wexolt::test_support {

namespace {

// The user and group id commonly used for nobody.
constexpr unsigned kNobody = 65534;

// A BPF instruction with no jump offsets.
sock_filter Statement(unsigned code, unsigned value) {
  return sock_filter{static_cast<__u16>(code), 0, 0, value};
}

// A jump that compares the accumulator with a constant; the two offsets count the instructions to
// skip when equal and when not.
sock_filter JumpIfEqual(unsigned value, unsigned char ifEqual, unsigned char otherwise) {
  return sock_filter{static_cast<__u16>(BPF_JMP | BPF_JEQ | BPF_K), ifEqual, otherwise, value};
}

}  // namespace

void RunWhereNamespacesAreDenied(const std::function<void()>& work) {
  std::thread([&work] {
    // A filter set without TSYNC holds for this thread and what it starts, not for the others.
    sock_filter program[] = {
        Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        JumpIfEqual(AUDIT_ARCH_X86_64, 1, 0),
        Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        JumpIfEqual(__NR_unshare, 0, 1),
        Statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The program allows every call on an architecture other than x86-64; on x86-64 it returns
    // EPERM for unshare and allows all other calls.
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // No-new-privileges must be set before a thread without CAP_SYS_ADMIN may install a filter.
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter), 0);
    // unshare(0) asks for nothing, so its failure shows that the filter is in place.
    ASSERT_NE(::unshare(0), 0);
    // A failed assertion above returns from the lambda, so the work does not run.
    work();
  }).join();
}

void RunAsUnprivilegedUser(const std::function<void()>& work) {
  std::thread([&work] {
    // The system call itself: the C library's wrapper would change every thread's user.
    ASSERT_EQ(::syscall(SYS_setresgid, kNobody, kNobody, kNobody), 0);
    ASSERT_EQ(::syscall(SYS_setresuid, kNobody, kNobody, kNobody), 0);
    // Without privileges, unsharing a network namespace is expected to fail, which confirms the
    // switch.
    ASSERT_NE(::unshare(CLONE_NEWNET), 0);
    work();
  }).join();
}

}  // namespace wexolt::test_support
