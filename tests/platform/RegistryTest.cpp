#include "platform/Registry.h"

#include "platform/RegistryText.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
std::string ReadFile(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
	fs::create_directories(path.parent_path());
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << text;
}

std::vector<u8> Bytes(const std::string& text)
{
	return std::vector<u8>(text.begin(), text.end());
}

const char* const MachineFileText = "REGEDIT4\n"
									"\n"
									"[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\Sound]\n"
									"\"Frequency\"=dword:00005622\n"
									"\"SoundType\"=dword:00000002\n"
									"\n"
									"[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]\n"
									"\"DataPath\"=\"/opt/orvale/data/WDFiles\\\\*.wd;/opt/orvale/data/>\"\n";

/** Each test gets its own folder with a user file (in folders that do not exist yet) and a machine file. */
class RegistryTest : public testing::Test
{
protected:
	void SetUp() override
	{
		const std::string name = std::string("orvale-registry-") +
								 testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
								 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
		folder = fs::temp_directory_path() / name;
		fs::create_directories(folder);
		userFile = folder / "config" / "orvale" / "user.reg";
		machineFile = folder / "machine.reg";
		RegistrySetPaths(userFile.c_str(), machineFile.c_str());
	}

	void TearDown() override
	{
		RegistrySetPaths(nullptr, nullptr);
		std::error_code error;
		fs::remove_all(folder, error);
	}

	/** Opens the program's key in both branches, as the program's start-up does. */
	void OpenRoots(HKEY* user, HKEY* machine)
	{
		ASSERT_EQ(eRegSuccess,
				  RegCreateKeyEx(HKEY_CURRENT_USER, RegistryProgramKey, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, user));
		if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, RegistryProgramKey, 0, KEY_READ, machine) != eRegSuccess)
		{
			*machine = nullptr;
		}
	}

	fs::path folder;
	fs::path userFile;
	fs::path machineFile;
};

TEST_F(RegistryTest, ReadsUserThenMachineAndWritesDefaultsToUserOnly)
{
	WriteFile(machineFile, MachineFileText);
	WriteFile(userFile, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessavane\\Orvale\\BaseGame\\Sound]\n"
						"\"SoundType\"=dword:00000003\n");
	const fs::file_time_type machineTime = fs::last_write_time(machineFile);

	HKEY user = nullptr;
	HKEY machine = nullptr;
	OpenRoots(&user, &machine);
	ASSERT_NE(nullptr, machine);
	CSettingsKeys sound;
	ASSERT_EQ(1, OpenSettingsKeys(user, machine, "Sound", &sound));
	EXPECT_EQ(22050u, ReadSettingNumber(sound, "Frequency", 11025));  // machine only
	EXPECT_EQ(3u, ReadSettingNumber(sound, "soundtype", 1));          // user wins, names without case
	EXPECT_EQ(16u, ReadSettingNumber(sound, "HardwareChannels", 16)); // neither: default written
	CloseSettingsKeys(&sound);
	EXPECT_EQ(nullptr, sound.user);

	const std::string userText = ReadFile(userFile);
	EXPECT_NE(std::string::npos, userText.find("\"HardwareChannels\"=dword:00000010\n")) << userText;
	EXPECT_EQ(std::string::npos, userText.find("Frequency")) << "a value found in the machine branch is not copied";
	EXPECT_EQ(MachineFileText, ReadFile(machineFile));
	EXPECT_EQ(machineTime, fs::last_write_time(machineFile));

	// A key missing from the machine branch leaves that handle null; reads fall to the defaults.
	CSettingsKeys intro;
	ASSERT_EQ(1, OpenSettingsKeys(user, machine, "Intro", &intro));
	EXPECT_EQ(nullptr, intro.machine);
	EXPECT_EQ(1u, ReadSettingNumber(intro, "ShowOnStart", 1));
	CloseSettingsKeys(&intro);

	// Texts: the machine's DataPath is read as it stands and not written back; a missing text with a default is.
	CSettingsKeys files;
	ASSERT_EQ(1, OpenSettingsKeys(user, machine, "FileSystem", &files));
	char text[260];
	EXPECT_EQ(1, ReadSettingText(files, "DataPath", text, sizeof(text), nullptr));
	EXPECT_STREQ("/opt/orvale/data/WDFiles\\*.wd;/opt/orvale/data/>", text);
	EXPECT_EQ(0, ReadSettingText(files, "OutputDir", text, sizeof(text), nullptr));
	EXPECT_STREQ("", text);
	char small[8];
	EXPECT_EQ(1, ReadSettingText(files, "Baud", small, sizeof(small), "110;300;600"));
	EXPECT_STREQ("110;300", small);
	// The DataPath text does not fit 8 bytes: it counts as missing, and no default means no write.
	EXPECT_EQ(0, ReadSettingText(files, "DataPath", small, sizeof(small), nullptr));
	CloseSettingsKeys(&files);
	const std::string after = ReadFile(userFile);
	EXPECT_NE(std::string::npos, after.find("\"Baud\"=\"110;300;600\"")) << after;
	EXPECT_EQ(std::string::npos, after.find("DataPath"));
	EXPECT_EQ(MachineFileText, ReadFile(machineFile));

	RegCloseKey(user);
	RegCloseKey(machine);
}

TEST_F(RegistryTest, ProgramKeysAndTextsBySize)
{
	WriteFile(machineFile, std::string(MachineFileText) + "\"OutputDir\"=\"/srv/out/\"\n"
														  "\"Unterminated\"=hex(1):61,62\n"
														  "\"Expandable\"=hex(2):25,48,25,00\n"
														  "\"Number\"=dword:00000007\n"
														  "\"Empty\"=\"\"\n");
	WriteFile(userFile, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]\n"
						"\"OutputDir\"=\"/home/me/out/\"\n");
	CSettingsKeys keys = OpenProgramSettingsKeys("FileSystem");
	ASSERT_NE(nullptr, keys.user);
	ASSERT_NE(nullptr, keys.machine);
	const struct
	{
		const char* name;
		int found;
		const char* text;
	} cases[] = {
		{"DataPath", 1, "/opt/orvale/data/WDFiles\\*.wd;/opt/orvale/data/>"}, // machine only
		{"outputdir", 1, "/home/me/out/"},                                    // user wins; names without case
		{"Unterminated", 1, "ab"},                                            // no terminating zero stored
		{"Expandable", 1, "%H%"},                                             // taken as it stands
		{"Empty", 1, ""},
		{"Number", 0, ""}, // not a text
		{"Missing", 0, ""},
		{"", 0, ""},
		{nullptr, 0, ""},
	};
	for (const auto& c : cases)
	{
		std::string text = "stale";
		EXPECT_EQ(c.found, QuerySettingText(keys, c.name, text)) << (c.name ? c.name : "null");
		EXPECT_EQ(c.text, text) << (c.name ? c.name : "null");
	}
	CloseSettingsKeys(&keys);
	// Reading wrote nothing: the user file holds what it held.
	EXPECT_EQ(std::string::npos, ReadFile(userFile).find("DataPath"));

	// The program's key itself, created in the user branch when missing.
	keys = OpenProgramSettingsKeys(nullptr);
	ASSERT_NE(nullptr, keys.user);
	EXPECT_EQ(eRegSuccess, RegSetValueEx(keys.user, "Top", REG_DWORD, "\1\0\0\0", 4));
	CloseSettingsKeys(&keys);
	EXPECT_NE(std::string::npos, ReadFile(userFile).find("[HKEY_CURRENT_USER\\Software\\Tessavane\\Orvale\\BaseGame]\n"
														 "\"Top\"=dword:00000001\n"));
}

TEST_F(RegistryTest, MachineBranchIsNeverWritten)
{
	WriteFile(machineFile, MachineFileText);
	HKEY key = nullptr;
	EXPECT_EQ(eRegAccessDenied, RegOpenKeyEx(HKEY_LOCAL_MACHINE, RegistryProgramKey, 0, KEY_ALL_ACCESS, &key));
	EXPECT_EQ(nullptr, key);
	EXPECT_EQ(eRegAccessDenied, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", 0, KEY_READ, &key));
	u32 disposition = 0;
	ASSERT_EQ(eRegSuccess, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\tessavane\\orvale\\basegame\\sound", 0,
										  KEY_READ, &key, &disposition));
	EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
	const u32 number = 5;
	EXPECT_EQ(eRegAccessDenied, RegSetValueEx(key, "Frequency", REG_DWORD, &number, 4));
	EXPECT_EQ(eRegAccessDenied, RegSetValueEx(HKEY_LOCAL_MACHINE, "x", REG_DWORD, &number, 4));
	RegCloseKey(key);

	// A user key opened for reading only refuses writes as well.
	ASSERT_EQ(eRegSuccess, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\A", 0, KEY_ALL_ACCESS, &key));
	RegCloseKey(key);
	ASSERT_EQ(eRegSuccess, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &key));
	EXPECT_EQ(eRegAccessDenied, RegSetValueEx(key, "v", REG_DWORD, &number, 4));
	RegCloseKey(key);

	EXPECT_EQ(MachineFileText, ReadFile(machineFile));
}

TEST_F(RegistryTest, EveryValueTypeRoundTripsThroughTheFile)
{
	struct Case
	{
		const char* name;
		u32 type;
		std::vector<u8> data;
	};
	std::vector<u8> longBinary(300);
	for (size_t i = 0; i < longBinary.size(); ++i)
	{
		longBinary[i] = static_cast<u8>(i * 7);
	}
	std::vector<u8> quoted = Bytes("C:\\path\\\"quoted\"\\end\\");
	quoted.push_back(0);
	std::vector<u8> latin = Bytes("Caf\xE9 \x80 [x] = \"y\"");
	latin.push_back(0);
	std::vector<u8> lines = Bytes("one\r\ntwo");
	lines.push_back(0);
	const std::vector<Case> cases = {
		{"Text", REG_SZ, quoted},
		{"Latin", REG_SZ, latin},
		{"Empty text", REG_SZ, {0}},
		{"Line breaks", REG_SZ, lines},          // not writable as a quoted text
		{"No terminator", REG_SZ, Bytes("abc")}, // kept without the zero it lacks
		{"Zero", REG_DWORD, {0, 0, 0, 0}},
		{"All ones", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
		{"Short number", REG_DWORD, {1, 2, 3}}, // a number of the wrong size stays as stored
		{"Binary", REG_BINARY, {0x00, 0x01, 0xFE, 0xFF}},
		{"Empty binary", REG_BINARY, {}},
		{"Long binary", REG_BINARY, longBinary}, // wraps over several lines
		{"Multi", REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
		{"Name \"with\" \\ and = [x]", REG_DWORD, {7, 0, 0, 0}},
		{"", REG_SZ, {'d', 0}}, // the key's unnamed value
	};

	HKEY key = nullptr;
	ASSERT_EQ(eRegSuccess, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Round\\Trip", 0, KEY_ALL_ACCESS, &key));
	for (const Case& c : cases)
	{
		ASSERT_EQ(eRegSuccess, RegSetValueEx(key, c.name, c.type, c.data.data(), static_cast<u32>(c.data.size())))
			<< c.name;
	}
	RegCloseKey(key);

	// Forget everything and read the file back.
	RegistrySetPaths(userFile.c_str(), machineFile.c_str());
	ASSERT_EQ(eRegSuccess, RegOpenKeyEx(HKEY_CURRENT_USER, "software\\ROUND\\trip", 0, KEY_READ, &key));
	for (const Case& c : cases)
	{
		u32 size = 0;
		u32 type = 99;
		ASSERT_EQ(eRegSuccess, RegQueryValueEx(key, c.name, &type, nullptr, &size)) << c.name;
		EXPECT_EQ(c.type, type) << c.name;
		ASSERT_EQ(c.data.size(), size) << c.name;
		std::vector<u8> buffer(size + 1, 0xA5);
		size = static_cast<u32>(buffer.size());
		ASSERT_EQ(eRegSuccess, RegQueryValueEx(key, c.name, &type, buffer.data(), &size)) << c.name;
		EXPECT_EQ(c.data.size(), size);
		EXPECT_EQ(c.data, std::vector<u8>(buffer.begin(), buffer.begin() + size)) << c.name;
		EXPECT_EQ(0xA5, buffer.back()) << c.name << ": guard byte overwritten";
	}
	// A buffer one byte short gets nothing and the size needed.
	u8 buffer[4] = {9, 9, 9, 9};
	u32 size = 3;
	EXPECT_EQ(eRegMoreData, RegQueryValueEx(key, "All ones", nullptr, buffer, &size));
	EXPECT_EQ(4u, size);
	EXPECT_EQ(9, buffer[0]);
	EXPECT_EQ(eRegNotFound, RegQueryValueEx(key, "Missing", nullptr, nullptr, &size));
	RegCloseKey(key);

	// The file keeps the readable forms where they fit.
	const std::string text = ReadFile(userFile);
	EXPECT_EQ(0u, text.find("REGEDIT4\n"));
	EXPECT_NE(std::string::npos, text.find("[HKEY_CURRENT_USER\\Software\\Round\\Trip]\n"));
	EXPECT_NE(std::string::npos, text.find("\"Text\"=\"C:\\\\path\\\\\\\"quoted\\\"\\\\end\\\\\"\n")) << text;
	EXPECT_NE(std::string::npos, text.find("\"All ones\"=dword:ffffffff\n"));
	EXPECT_NE(std::string::npos, text.find("\"Binary\"=hex:00,01,fe,ff\n"));
	EXPECT_NE(std::string::npos, text.find("@=\"d\"\n"));
	EXPECT_NE(std::string::npos, text.find("\"Line breaks\"=hex(1):"));
}

TEST_F(RegistryTest, KeysAndEnumeration)
{
	HKEY key = nullptr;
	EXPECT_EQ(eRegNotFound, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &key));
	EXPECT_EQ(nullptr, key);
	EXPECT_EQ(eRegInvalidParameter, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\\\Double", 0, KEY_ALL_ACCESS, &key));
	EXPECT_EQ(eRegInvalidHandle, RegOpenKeyEx(nullptr, "Software", 0, KEY_READ, &key));

	u32 disposition = 0;
	ASSERT_EQ(eRegSuccess,
			  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Deep\\Key", 0, KEY_ALL_ACCESS, &key, &disposition));
	EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
	// The created key reaches the file at once, and the keys on its path exist.
	EXPECT_NE(std::string::npos, ReadFile(userFile).find("[HKEY_CURRENT_USER\\Software\\Deep\\Key]"));
	HKEY parent = nullptr;
	ASSERT_EQ(eRegSuccess, RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\deep", 0, KEY_READ, &parent));
	HKEY child = nullptr;
	ASSERT_EQ(eRegSuccess, RegCreateKeyEx(parent, "KEY", 0, KEY_READ, &child, &disposition));
	EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
	RegCloseKey(child);
	RegCloseKey(parent);

	const u32 one = 1;
	const u32 two = 2;
	ASSERT_EQ(eRegSuccess, RegSetValueEx(key, "Renderer", REG_SZ, "OpenGL", 7));
	ASSERT_EQ(eRegSuccess, RegSetValueEx(key, "Width", REG_DWORD, &one, 4));
	ASSERT_EQ(eRegSuccess, RegSetValueEx(key, "WIDTH", REG_DWORD, &two, 4)); // same value, other case
	char name[16];
	u32 nameSize = sizeof(name);
	u32 type = 0;
	u8 data[16];
	u32 dataSize = sizeof(data);
	ASSERT_EQ(eRegSuccess, RegEnumValue(key, 0, name, &nameSize, &type, data, &dataSize));
	EXPECT_STREQ("Renderer", name);
	EXPECT_EQ(8u, nameSize);
	EXPECT_EQ(REG_SZ, type);
	EXPECT_EQ(7u, dataSize);
	nameSize = sizeof(name);
	dataSize = sizeof(data);
	ASSERT_EQ(eRegSuccess, RegEnumValue(key, 1, name, &nameSize, &type, data, &dataSize));
	EXPECT_STREQ("WIDTH", name) << "the last write of a name gives it its case";
	EXPECT_EQ(2u, data[0]);
	nameSize = sizeof(name);
	EXPECT_EQ(eRegNoMoreItems, RegEnumValue(key, 2, name, &nameSize, nullptr, nullptr, nullptr));
	nameSize = 8; // "Renderer" needs 9 with its zero
	EXPECT_EQ(eRegMoreData, RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr));
	RegCloseKey(key);
}

TEST_F(RegistryTest, DamagedFilesAreReadWithoutLosingAnything)
{
	const std::string good = "\"Good\"=dword:00000007\n";
	const std::vector<std::string> damage = {
		std::string("\x00\x01\xFF garbage \x00\n", 14),
		"\"Width\"=dword:\n",
		"\"Width\"=dword:123456789\n",
		"\"Open=\"quote\n",
		"\"Text\"=\"unterminated\n",
		"\"Bin\"=hex:zz,01\n",
		"\"Bin\"=hex:01,,02\n",
		"\"Bin\"=hex(:01\n",
		"\"Bin\"=hex():01\n",
		"\"Bin\"=hex(123456789):01\n",
		"\"Bin\"=hex(1g):01\n",
		"\"Escape\"=\"bad \\q escape\"\n",
		"no equals sign at all\n",
		"[HKEY_CURRENT_USER\\Software\\Broken\n",
		std::string(100000, 'x') + "\n",
	};
	for (const std::string& bad : damage)
	{
		SCOPED_TRACE(bad.substr(0, 40));
		const std::string original = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\D]\n" + bad + good;
		WriteFile(userFile, original);
		RegistrySetPaths(userFile.c_str(), machineFile.c_str());

		HKEY user = nullptr;
		HKEY machine = nullptr;
		OpenRoots(&user, &machine);
		CSettingsKeys keys;
		ASSERT_EQ(1, OpenSettingsKeys(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "Software\\D", &keys));
		EXPECT_EQ(7u, ReadSettingNumber(keys, "Good", 0));
		EXPECT_EQ(640u, ReadSettingNumber(keys, "Width", 640)); // the damaged value counts as missing
		CloseSettingsKeys(&keys);
		RegCloseKey(user);

		// The rewritten file still holds the damaged line as it was, the good value and the new one.
		const std::string text = ReadFile(userFile);
		EXPECT_NE(std::string::npos, text.find(bad)) << "damaged line lost";
		EXPECT_NE(std::string::npos, text.find(good));
		EXPECT_NE(std::string::npos, text.find("\"Width\"=dword:00000280\n"));
	}

	// Files without a signature, cut in the middle of a continued value, empty, or a section of another branch.
	const std::vector<std::string> files = {
		"",
		"REGEDIT4",
		"[HKEY_CURRENT_USER\\Software\\D]\n\"Good\"=dword:00000007",
		"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\D]\n\"Good\"=dword:00000007\n\"Bin\"=hex:01,\\\n",
		"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\D]\n\"Good\"=dword:00000001\n"
		"[HKCU\\Software\\D]\r\n\"Good\"=dword:00000007\r\n",
	};
	for (const std::string& file : files)
	{
		SCOPED_TRACE(file);
		WriteFile(userFile, file);
		RegistrySetPaths(userFile.c_str(), machineFile.c_str());
		CSettingsKeys keys;
		ASSERT_EQ(1, OpenSettingsKeys(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "Software\\D", &keys));
		const u32 expected = file.find("dword:00000007") != std::string::npos ? 7 : 3;
		EXPECT_EQ(expected, ReadSettingNumber(keys, "Good", 3));
		EXPECT_EQ(5u, ReadSettingNumber(keys, "Other", 5));
		CloseSettingsKeys(&keys);
		// What was in the file is still in it, and reading it again gives the same values.
		RegistrySetPaths(userFile.c_str(), machineFile.c_str());
		ASSERT_EQ(1, OpenSettingsKeys(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "Software\\D", &keys));
		EXPECT_EQ(expected, ReadSettingNumber(keys, "Good", 4));
		EXPECT_EQ(5u, ReadSettingNumber(keys, "Other", 6));
		CloseSettingsKeys(&keys);
		if (file.find("HKEY_LOCAL_MACHINE") != std::string::npos)
		{
			EXPECT_NE(std::string::npos, ReadFile(userFile).find("[HKEY_LOCAL_MACHINE\\Software\\D]\n"));
		}
	}
}

// Fault: a line ending in CR CR kept one CR, was kept as a raw line and was written back as a line that read
// differently: a section header that took the values after it, or a value that moved.
TEST_F(RegistryTest, LinesEndingInSeveralCarriageReturnsReadBackAsTheyWereRead)
{
	const std::string texts[] = {
		"REGEDIT4\r\r\n[HKEY_CURRENT_USER\\Software\\A]\r\r\n\"One\"=dword:00000001\r\r\n"
		"[HKEY_CURRENT_USER\\Software\\B]\r\r\r\n\"Two\"=dword:00000002\r\n",
		"[HKEY_CURRENT_USER\\Software\\A]\n\"One\"=\"text\"\r\r\n; note\r\r\n",
	};
	for (const std::string& text : texts)
	{
		SCOPED_TRACE(text);
		const CRegistryText read = ParseRegistryText(0, text);
		const std::string written = FormatRegistryText(0, read);
		EXPECT_EQ(FormatRegistryText(0, ParseRegistryText(0, written)), written);
		EXPECT_EQ(written.find('\r'), std::string::npos) << written;
	}
	const CRegistryText read = ParseRegistryText(0, texts[0]);
	ASSERT_EQ(read.sections.size(), 2u);
	for (size_t i = 0; i < 2; ++i)
	{
		ASSERT_NE(FindRegistryValue(read.sections[i], i == 0 ? "One" : "Two"), nullptr) << i;
		EXPECT_EQ(FindRegistryValue(read.sections[i], i == 0 ? "Two" : "One"), nullptr) << i;
	}
}

TEST_F(RegistryTest, FailedWriteKeepsTheFileAndReportsIt)
{
	HKEY key = nullptr;
	ASSERT_EQ(eRegSuccess, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\W", 0, KEY_ALL_ACCESS, &key));
	const u32 one = 1;
	ASSERT_EQ(eRegSuccess, RegSetValueEx(key, "Kept", REG_DWORD, &one, 4));
	const std::string before = ReadFile(userFile);

	// Block the temporary file's name with a folder, so that the write cannot even start.
	const std::string pid = fs::read_symlink("/proc/self").string();
	const fs::path blocker = userFile.string() + "." + pid + ".tmp";
	fs::create_directories(blocker);
	EXPECT_EQ(eRegCantWrite, RegSetValueEx(key, "Lost", REG_DWORD, &one, 4));
	EXPECT_EQ(before, ReadFile(userFile));
	u32 size = 4;
	u32 value = 0;
	EXPECT_EQ(eRegNotFound, RegQueryValueEx(key, "Lost", nullptr, &value, &size)) << "a failed write sets nothing";
	size = 4;
	EXPECT_EQ(eRegSuccess, RegQueryValueEx(key, "Kept", nullptr, &value, &size));

	// A key created while the file cannot be written lives for the run and reaches the file with the next write.
	HKEY created = nullptr;
	ASSERT_EQ(eRegSuccess, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\W\\New", 0, KEY_ALL_ACCESS, &created));
	EXPECT_EQ(before, ReadFile(userFile));
	fs::remove(blocker);
	ASSERT_EQ(eRegSuccess, RegSetValueEx(key, "Later", REG_DWORD, &one, 4));
	EXPECT_NE(std::string::npos, ReadFile(userFile).find("[HKEY_CURRENT_USER\\Software\\W\\New]"));
	RegCloseKey(created);
	RegCloseKey(key);

	// A user file that cannot be made at all (its folder is a file).
	const fs::path blockedFolder = folder / "file";
	WriteFile(blockedFolder, "x");
	RegistrySetPaths((blockedFolder / "user.reg").c_str(), machineFile.c_str());
	CSettingsKeys keys;
	ASSERT_EQ(1, OpenSettingsKeys(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "Sound", &keys));
	EXPECT_EQ(16u, ReadSettingNumber(keys, "HardwareChannels", 16));
	EXPECT_EQ(eRegCantWrite, RegSetValueEx(keys.user, "x", REG_DWORD, &one, 4));
	CloseSettingsKeys(&keys);
}

TEST_F(RegistryTest, ChangesMadeOnDiskAreSeen)
{
	WriteFile(userFile, "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=dword:00000001\n");
	HKEY key = nullptr;
	ASSERT_EQ(eRegSuccess, RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &key));
	u32 value = 0;
	u32 size = 4;
	ASSERT_EQ(eRegSuccess, RegQueryValueEx(key, "V", nullptr, &value, &size));
	EXPECT_EQ(1u, value);
	// Another program (setup) rewrites the file: a longer file, so the change shows whatever the clock's grain.
	WriteFile(userFile, "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=dword:00000002\n\"W\"=dword:00000003\n");
	size = 4;
	ASSERT_EQ(eRegSuccess, RegQueryValueEx(key, "V", nullptr, &value, &size));
	EXPECT_EQ(2u, value);
	// And a write keeps what the other program wrote.
	ASSERT_EQ(eRegSuccess, RegSetValueEx(key, "X", REG_DWORD, &value, 4));
	EXPECT_NE(std::string::npos, ReadFile(userFile).find("\"W\"=dword:00000003"));
	RegCloseKey(key);
}

TEST(RegistryPathTest, EnvironmentChoosesTheFiles)
{
	struct Saved
	{
		const char* name;
		std::string value;
		bool set;
	};
	std::vector<Saved> saved;
	for (const char* name : {"ORVALE_USER_REGISTRY", "ORVALE_MACHINE_REGISTRY", "XDG_CONFIG_HOME", "HOME"})
	{
		const char* value = std::getenv(name);
		saved.push_back({name, value != nullptr ? value : "", value != nullptr});
	}
	RegistrySetPaths(nullptr, nullptr);

	setenv("ORVALE_USER_REGISTRY", "/x/u.reg", 1);
	setenv("ORVALE_MACHINE_REGISTRY", "/x/m.reg", 1);
	EXPECT_EQ("/x/u.reg", RegistryFilePath(0));
	EXPECT_EQ("/x/m.reg", RegistryFilePath(1));
	setenv("ORVALE_USER_REGISTRY", "", 1); // set but empty counts as not set
	unsetenv("ORVALE_MACHINE_REGISTRY");
	setenv("XDG_CONFIG_HOME", "/cfg", 1);
	setenv("HOME", "/home/player", 1);
	EXPECT_EQ("/cfg/orvale/user.reg", RegistryFilePath(0));
	EXPECT_EQ("/etc/orvale/machine.reg", RegistryFilePath(1)); // no machine.reg beside the test program
	unsetenv("XDG_CONFIG_HOME");
	EXPECT_EQ("/home/player/.config/orvale/user.reg", RegistryFilePath(0));

	for (const Saved& s : saved)
	{
		if (s.set)
		{
			setenv(s.name, s.value.c_str(), 1);
		}
		else
		{
			unsetenv(s.name);
		}
	}
	RegistrySetPaths(nullptr, nullptr);
}
} // namespace
