/*
 * Turns a program path into a disk path, creates the file there with an exclusive open and closes
 * it at once, mapping errno to the three results.
 */
#include "platform/NewFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

ENewFileResult CreateNewDiskFile(const char* path, int privateFile)
{
	if (path == nullptr || path[0] == 0)
		return eNewFileFailed;
	const std::string disk = ToDiskPath(path);
	if (disk.empty())
		return eNewFileFailed;
	int descriptor;
	// An open interrupted by a signal is tried again.
	do
		descriptor = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0666);
	while (descriptor < 0 && errno == EINTR);
	if (descriptor < 0)
		return errno == EEXIST ? eNewFileExists : eNewFileFailed;
	::close(descriptor);
	return eNewFileCreated;
}
