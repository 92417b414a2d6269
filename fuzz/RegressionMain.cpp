// The driver that runs a fuzz target's inputs as an ordinary test: every file under the folders (or the files) named
// on the command line, in name order, goes once through LLVMFuzzerTestOneInput. A fault stops the program through
// the sanitizers, which fails the test; a folder that does not exist holds no inputs.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
	std::vector<std::filesystem::path> inputs;
	for (int i = 1; i < argc; i++)
	{
		std::error_code error;
		if (std::filesystem::is_directory(argv[i], error))
		{
			for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], error))
			{
				if (entry.is_regular_file())
				{
					inputs.push_back(entry.path());
				}
			}
		}
		else if (std::filesystem::is_regular_file(argv[i], error))
		{
			inputs.push_back(argv[i]);
		}
	}
	std::sort(inputs.begin(), inputs.end());
	for (const std::filesystem::path& input : inputs)
	{
		std::ifstream in(input, std::ios::binary);
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		std::printf("%s (%zu bytes)\n", input.string().c_str(), bytes.size());
		std::fflush(stdout);
		// A copy of exactly the input's size, as the fuzzer hands it, so that reading past the end is seen.
		std::vector<uint8_t> copy(bytes);
		LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
	}
	std::printf("%zu inputs\n", inputs.size());
	return 0;
}
