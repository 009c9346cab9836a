// A run over a fresh temporary Windows root that is removed however the run ends.
#pragma once
#include <functional>

// Makes a fresh temporary root (host::MakeFreshSandbox) and runs `work` in a child process
// on it; this process waits, forwarding SIGINT and SIGTERM to the child, and removes the
// root when the child has ended. Returns the child's exit status; a child ended by SIGINT
// or SIGTERM ends this process by the same signal, one ended by another signal gives
// 128 + its number. Where no child can be made, `work` runs here.
int RunInTemporaryRoot(const std::function<int()>& work);
