/*
 * Finds, opens and queries a Glide shared library behind Windows-style names. GlideLoadLibrary
 * gets its path from GlideLibraryPath, and GlideGetProcAddress strips the name with GlidePlainName
 * before the lookup. The folder is read at each load, so SetGlideLibraryFolder affects later loads
 * only.
 */
#include "platform/glide/GlideLoader.h"

#include "platform/Ascii.h"
#include "platform/Files.h"

#include <cstring>
#include <dlfcn.h>

namespace
{
std::string GlideFolder;
} // namespace

void SetGlideLibraryFolder(const std::string& folder)
{
	GlideFolder = folder;
}

std::string GlideLibraryPath(const char* name)
{
	if (name == nullptr)
	{
		return std::string();
	}
	const char* file = nullptr;
	if (EqualsAsciiNoCase(name, "glide3x.dll"))
	{
		file = "libglide3x.so";
	}
	else if (EqualsAsciiNoCase(name, "glide2x.dll"))
	{
		file = "libglide2x.so";
	}
	else
	{
		return std::string();
	}
	std::string folder = GlideFolder;
	if (folder.empty())
	{
		const std::string program = GetModulePath();
		const std::size_t slash = program.rfind('/');
		if (slash == std::string::npos)
		{
			return std::string();
		}
		folder = program.substr(0, slash);
	}
	// A program directly under the root leaves the folder empty here, and it is refused just like
	// a relative one.
	if (folder.empty() || folder[0] != '/')
	{
		return std::string();
	}
	return folder + "/" + file;
}

GlideLibraryHandle GlideLoadLibrary(const char* name)
{
	const std::string path = GlideLibraryPath(name);
	if (path.empty())
	{
		return nullptr;
	}
	// RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
	// the exports out of other libraries' symbol lookup.
	return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::string GlidePlainName(const char* decorated)
{
	if (decorated == nullptr)
	{
		return std::string();
	}
	std::string name = decorated;
	const std::size_t at = name.rfind('@');
	if (name.size() > 1 && name[0] == '_' && at != std::string::npos && at > 1)
	{
		bool digits = at + 1 < name.size();
		for (std::size_t i = at + 1; i < name.size(); ++i)
		{
			digits = digits && name[i] >= '0' && name[i] <= '9';
		}
		if (digits)
		{
			// For "_grGet@12", at is 6, and the five characters from index 1 give "grGet".
			return name.substr(1, at - 1);
		}
	}
	return name;
}

void* GlideGetProcAddress(GlideLibraryHandle library, const char* name)
{
	if (library == nullptr || name == nullptr)
	{
		return nullptr;
	}
	return dlsym(library, GlidePlainName(name).c_str());
}

void GlideFreeLibrary(GlideLibraryHandle library)
{
	if (library != nullptr)
	{
		dlclose(library);
	}
}
