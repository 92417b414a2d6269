// Stored pictures of the GUI drawing tests: binary PPM files of the test frame, compared within 2 per channel.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

/** Writes @p pixels (red in bits 0-7, @p width x @p height) as a binary PPM; false when it cannot be written. */
bool WriteGuiPicture(const std::string& path, const std::vector<u32>& pixels, i32 width, i32 height);
/** Reads a binary PPM of exactly @p width x @p height into @p pixels; false when missing or of another size. */
bool ReadGuiPicture(const std::string& path, std::vector<u32>& pixels, i32 width, i32 height);
/** True when every channel of the two colours differs by 2 at most. */
bool WithinTwo(u32 pixel, u32 colour);
/**
 * Compares @p pixels with the stored picture @p name under the tests' data folder (rewriting it first when the
 * environment has ORVALE_WRITE_PICTURES); "" when they match within 2, else what differs.
 */
std::string CompareWithStoredPicture(const std::string& name, const std::vector<u32>& pixels, i32 width, i32 height);
