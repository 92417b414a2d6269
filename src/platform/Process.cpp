#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** Starts the program as StartProcess says; its process id in @p pid. 1 when it was started. */
i32 SpawnProcess(const std::vector<std::string>& arguments, pid_t& pid)
{
	if (arguments.empty() || arguments[0].empty())
	{
		return 0;
	}
	std::vector<char*> argv;
	argv.reserve(arguments.size() + 1);
	for (const std::string& argument : arguments)
	{
		argv.push_back(const_cast<char*>(argument.c_str()));
	}
	argv.push_back(nullptr);
	// The child gets the three standard descriptors and nothing else this process has open.
	posix_spawn_file_actions_t actions;
	if (posix_spawn_file_actions_init(&actions) != 0)
	{
		return 0;
	}
	i32 started = 0;
	if (posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0)
	{
		started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 ? 1 : 0;
	}
	posix_spawn_file_actions_destroy(&actions);
	return started;
}
} // namespace

i32 StartProcess(const std::vector<std::string>& arguments)
{
	pid_t pid = 0;
	return SpawnProcess(arguments, pid);
}

i32 RunProcessToEnd(const std::vector<std::string>& arguments, i32* exitStatus)
{
	pid_t pid = 0;
	if (!SpawnProcess(arguments, pid))
	{
		return 0;
	}
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
	{
	}
	if (exitStatus != nullptr)
	{
		*exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
	}
	return 1;
}

namespace
{
/** Lock files this process holds, by path; their descriptors stay open until exit. */
std::map<std::string, int>& HeldLocks()
{
	static std::map<std::string, int> locks;
	return locks;
}

std::string LockFilePath(const char* name)
{
	const char* folder = std::getenv("XDG_RUNTIME_DIR");
	if (folder == nullptr || folder[0] == 0)
	{
		folder = std::getenv("TMPDIR");
	}
	if (folder == nullptr || folder[0] == 0)
	{
		folder = "/tmp";
	}
	std::string file = "orvale-";
	for (const char* p = name; *p != 0; ++p)
	{
		const char c = *p;
		const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
		file.push_back(plain ? c : '_');
	}
	// The user's id keeps users of a shared temporary folder apart.
	file += '-';
	file += std::to_string(static_cast<unsigned long>(getuid()));
	file += ".lock";
	return std::string(folder) + "/" + file;
}
} // namespace

i32 AcquireInstanceLock(const char* name)
{
	if (name == nullptr)
	{
		return 0;
	}
	std::map<std::string, int>& locks = HeldLocks();
	const std::string path = LockFilePath(name);
	if (locks.count(path) != 0)
	{
		return 1;
	}
	// No symbolic links: in a shared temporary folder the file could otherwise be made to point anywhere.
	const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
	{
		return 0;
	}
	int result = 0;
	do
	{
		result = flock(fd, LOCK_EX | LOCK_NB);
	} while (result != 0 && errno == EINTR);
	if (result != 0)
	{
		close(fd);
		return 0;
	}
	locks[path] = fd;
	return 1;
}
