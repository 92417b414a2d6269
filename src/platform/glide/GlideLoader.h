/** @file
 * Loading a Glide library: the system's library file names ("glide3x.dll", "glide2x.dll") stand for our shared
 * libraries "libglide3x.so" and "libglide2x.so", always opened by absolute path from the programs' folder (the folder
 * of the running program unless `SetGlideLibraryFolder` names another), never through the library search path.
 * Entry points are looked up by their decorated names ("_grDrawTriangle@12"): the leading underscore and the "@N"
 * suffix are dropped and the plain name is looked up. Main thread only.
 */
#pragma once

#include <string>

/** Handle of a loaded Glide library. */
typedef void* GlideLibraryHandle;

/** The folder the Glide libraries are loaded from; empty restores the programs' folder. */
void SetGlideLibraryFolder(const std::string& folder);

/** The full path that @p name ("glide3x.dll" or "glide2x.dll") is loaded from; empty for any other name. */
[[nodiscard]] std::string GlideLibraryPath(const char* name);

/** Opens the library that @p name stands for; null when it cannot be loaded. Matched by `GlideFreeLibrary`. */
[[nodiscard]] GlideLibraryHandle GlideLoadLibrary(const char* name);

/** The plain name of a decorated export name: "_grGet@12" gives "grGet"; an undecorated name stays as it is. */
[[nodiscard]] std::string GlidePlainName(const char* decorated);

/** The address of the export of that (decorated or plain) name, or null when the library lacks it. */
[[nodiscard]] void* GlideGetProcAddress(GlideLibraryHandle library, const char* name);

/** Closes a library opened by `GlideLoadLibrary`; null is allowed. */
void GlideFreeLibrary(GlideLibraryHandle library);
