#pragma once
// Runs a piece of a test in a forked child, bounded in time: a hang or a crash of the code under
// test then fails the test instead of ending the whole test binary.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace zelto::test {

// Runs body in a forked child that must end within `bound`. Answers the child's exit code (what
// body answered; 99 for an escaping exception), or 128 + the signal that ended it (SIGALRM:
// it overran the bound; SIGBUS, SIGSEGV: it crashed).
int RunInChild(const std::function<int()>& body, std::chrono::seconds bound = std::chrono::seconds(20));

// "exit 0", "signal 14 (Alarm clock)": how RunInChild's answer reads in a failure message.
std::string DescribeChildEnd(int code);

// Runs body in a child process in its own mount namespace with a tmpfs of `bytes` bytes mounted
// at `mountPoint`: a full disk to test against. Answers as RunInChild, or -1 when the system
// does not allow the mount (not root, or no namespaces): the caller skips then.
int RunOnSmallFileSystem(const std::string& mountPoint, std::size_t bytes, const std::function<int()>& body,
                         std::chrono::seconds bound = std::chrono::seconds(20));

}  // namespace zelto::test
