/*
 * Finds the file of each branch, keeps its parsed contents in memory and replaces the user file as
 * a whole when they change. LoadRegistryBranch resolves the path on each call and reads the file
 * again when the path or its stamp differs; WriteUserBranch formats new contents, writes them
 * through ReplaceFile and records the new stamp. Both leave locking to the caller, who must hold
 * RegistryLock from the load to the write, because the branches and override paths are shared
 * state.
 */
#include "platform/RegistryFile.h"

#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::mutex RegistryLock;

namespace
{
CRegistryBranch branches[2];
bool pathsOverridden = false;
std::string overridePaths[2];

std::string EnvironmentText(const char* name)
{
	const char* value = std::getenv(name);
	return value != nullptr ? std::string(value) : std::string();
}

std::string ExecutableFolder()
{
	char buffer[4096];
	const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	if (length <= 0)
	{
		return std::string();
	}
	std::string path(buffer, static_cast<size_t>(length));
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool FileExists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ResolvePath(int branch)
{
	if (pathsOverridden)
	{
		return overridePaths[branch];
	}
	if (branch == 0)
	{
		std::string path = EnvironmentText("ORVALE_USER_REGISTRY");
		if (!path.empty())
		{
			return path;
		}
		const std::string config = EnvironmentText("XDG_CONFIG_HOME");
		if (!config.empty() && config[0] == '/')
		{
			return config + "/orvale/user.reg";
		}
		const std::string home = EnvironmentText("HOME");
		return home.empty() ? std::string() : home + "/.config/orvale/user.reg";
	}
	std::string path = EnvironmentText("ORVALE_MACHINE_REGISTRY");
	if (!path.empty())
	{
		return path;
	}
	// The executable does not move while it runs.
	static const std::string executableFolder = ExecutableFolder();
	const std::string beside = executableFolder + "machine.reg";
	// Without the check for an empty folder the name would be looked up in the working folder.
	if (!executableFolder.empty() && FileExists(beside))
	{
		return beside;
	}
	return "/etc/orvale/machine.reg";
}

// The inode helps to notice a file that was renamed into place with the same size and time. A
// missing file leaves the stamp at its defaults.
CRegistryFileStamp StampOf(const std::string& path)
{
	CRegistryFileStamp stamp;
	struct stat info;
	if (!path.empty() && stat(path.c_str(), &info) == 0)
	{
		stamp.exists = true;
		stamp.size = static_cast<i64>(info.st_size);
		stamp.modified = static_cast<i64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
		stamp.inode = static_cast<u64>(info.st_ino);
	}
	return stamp;
}

bool ReadWholeFile(const std::string& path, std::string* text)
{
	FILE* file = std::fopen(path.c_str(), "rb");
	if (file == nullptr)
	{
		return false;
	}
	char buffer[65536];
	size_t got;
	while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
	{
		text->append(buffer, got);
	}
	std::fclose(file);
	return true;
}

// Works from the top down by recursion: for /a/b/user.reg with neither folder present, it makes /a
// first and then /a/b.
bool MakeFolders(const std::string& file)
{
	const size_t slash = file.rfind('/');
	if (slash == std::string::npos || slash == 0)
	{
		return true;
	}
	const std::string folder = file.substr(0, slash);
	struct stat info;
	if (stat(folder.c_str(), &info) == 0)
	{
		return S_ISDIR(info.st_mode);
	}
	if (!MakeFolders(folder))
	{
		return false;
	}
	return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

/** Writes the text to a temporary file beside @p path and renames it into place. */
bool ReplaceFile(const std::string& path, const std::string& text)
{
	if (path.empty() || !MakeFolders(path))
	{
		return false;
	}
	char suffix[32];
	// The process id keeps two processes from writing to the same temporary file.
	std::snprintf(suffix, sizeof(suffix), ".%d.tmp", static_cast<int>(getpid()));
	const std::string temporary = path + suffix;
	const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (file < 0)
	{
		return false;
	}
	size_t written = 0;
	bool ok = true;
	while (written < text.size())
	{
		const ssize_t step = write(file, text.data() + written, text.size() - written);
		if (step < 0 && errno == EINTR)
		{
			continue;
		}
		if (step <= 0)
		{
			ok = false;
			break;
		}
		written += static_cast<size_t>(step);
	}
	// The data goes to disk before the rename, so that the name does not move to a file whose
	// contents are still unwritten.
	ok = ok && fsync(file) == 0;
	// close stands first in the expression so that it runs after a failure too.
	ok = close(file) == 0 && ok;
	ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
	if (!ok)
	{
		unlink(temporary.c_str());
	}
	return ok;
}

} // namespace

CRegistryBranch& LoadRegistryBranch(int index)
{
	CRegistryBranch& branch = branches[index];
	const std::string file = ResolvePath(index);
	if (branch.loaded && file != branch.file)
	{
		branch = CRegistryBranch();
	}
	// Taken before the read: a change made while reading then differs from this stamp and is
	// picked up by the next call.
	const CRegistryFileStamp stamp = StampOf(file);
	// Unsaved contents stay in use even when the file has changed, since reading it again would
	// lose them.
	if (branch.loaded && (branch.unsaved || stamp == branch.stamp))
	{
		return branch;
	}
	branch = CRegistryBranch();
	branch.loaded = true;
	branch.file = file;
	branch.stamp = stamp;
	std::string text;
	if (stamp.exists && ReadWholeFile(file, &text))
	{
		branch.contents = ParseRegistryText(index, text);
	}
	return branch;
}

// Writes to the path stored by the last LoadRegistryBranch(0), so that call must come first under
// the same lock.
bool WriteUserBranch(CRegistryText contents, bool keepUnsaved)
{
	CRegistryBranch& branch = branches[0];
	if (!ReplaceFile(branch.file, FormatRegistryText(0, contents)))
	{
		if (keepUnsaved)
		{
			branch.contents = std::move(contents);
			branch.unsaved = true;
		}
		return false;
	}
	branch.contents = std::move(contents);
	branch.unsaved = false;
	// Without the new stamp the next load would take this write for an outside change and read the
	// file again.
	branch.stamp = StampOf(branch.file);
	return true;
}

void RegistrySetPaths(const char* userFile, const char* machineFile)
{
	std::lock_guard<std::mutex> lock(RegistryLock);
	pathsOverridden = userFile != nullptr || machineFile != nullptr;
	overridePaths[0] = userFile != nullptr ? userFile : "";
	overridePaths[1] = machineFile != nullptr ? machineFile : "";
	// Needed even when the paths stay the same, as LoadRegistryBranch would otherwise go on using
	// unsaved contents.
	branches[0] = CRegistryBranch();
	branches[1] = CRegistryBranch();
}

std::string RegistryFilePath(int branch)
{
	std::lock_guard<std::mutex> lock(RegistryLock);
	return branch == 0 || branch == 1 ? ResolvePath(branch) : std::string();
}
