/** @file
 * A temporary folder for tests that write files; removed with everything in it when the fixture ends.
 */
#pragma once

#include "platform/Types.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

/** A fresh folder under the system's temporary folder. */
class CTempFolder
{
public:
	CTempFolder()
	{
		// A random part keeps test programs that run side by side apart.
		static std::atomic<int> counter{0};
		std::random_device random;
		path = std::filesystem::temp_directory_path() /
			   ("orvale_test_" + std::to_string(random()) + "_" + std::to_string(counter++));
		std::filesystem::remove_all(path);
		std::filesystem::create_directories(path);
	}
	~CTempFolder()
	{
		std::error_code error;
		std::filesystem::remove_all(path, error);
	}
	CTempFolder(const CTempFolder&) = delete;
	CTempFolder& operator=(const CTempFolder&) = delete;

	/** Disc path of @p name inside the folder. */
	std::string File(const std::string& name) const { return (path / name).string(); }

	/** Writes @p bytes to the file @p name; answers its path. */
	std::string Write(const std::string& name, const std::vector<u8>& bytes) const
	{
		const std::string file = File(name);
		std::ofstream out(file, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		return file;
	}

	/** The bytes of the file @p name (empty when missing). */
	std::vector<u8> Read(const std::string& name) const
	{
		std::ifstream in(File(name), std::ios::binary);
		return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	std::filesystem::path path;
};
