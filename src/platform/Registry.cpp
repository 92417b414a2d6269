#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The roots come first among the program's globals (init_priority), so the registry works during static
// initialisation with every compiler: g++ initialises them at compile time, clang cannot with the std::string of
// libstdc++ 12 and runs their constructors before all others.
[[gnu::init_priority(101)]] CRegistryKey RegistryUserRoot{0, true, {}};
[[gnu::init_priority(101)]] CRegistryKey RegistryMachineRoot{1, false, {}};

namespace
{
constexpr u32 WriteAccessMask = ~(KEY_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY);

char AsciiLower(char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
	if (a.size() != b.size())
	{
		return false;
	}
	for (size_t i = 0; i < a.size(); ++i)
	{
		if (AsciiLower(a[i]) != AsciiLower(b[i]))
		{
			return false;
		}
	}
	return true;
}

/** a is b or lies below b. */
bool IsAtOrBelow(const std::string& a, const std::string& b)
{
	if (b.empty())
	{
		return true;
	}
	if (a.size() < b.size() || (a.size() > b.size() && a[b.size()] != '\\'))
	{
		return false;
	}
	return EqualsNoCase(a.substr(0, b.size()), b);
}

struct CValue
{
	std::string name; ///< "" for the unnamed value
	u32 type = REG_NONE;
	std::vector<u8> data;
};

/** A value, or a line that could not be read and is kept as it stands. */
struct CLine
{
	bool raw = false;
	std::string text;
	CValue value;
};

struct CSection
{
	bool foreign = false; ///< a section of another branch, kept verbatim
	std::string header;   ///< the header line of a foreign section
	std::string path;     ///< below the branch root
	std::vector<CLine> lines;
};

struct CFileStamp
{
	bool exists = false;
	i64 size = 0;
	i64 modified = 0;
	u64 inode = 0;
	bool operator==(const CFileStamp&) const = default;
};

struct CBranch
{
	bool loaded = false;
	bool unsaved = false; ///< holds keys that did not reach the file yet
	std::string file;
	CFileStamp stamp;
	std::vector<std::string> preamble; ///< lines before the first section that are not the signature
	std::vector<CSection> sections;
};

std::mutex registryLock;
CBranch branches[2];
bool pathsOverridden = false;
std::string overridePaths[2];

const char* const RootNames[2] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
const char* const RootShortNames[2] = {"HKCU", "HKLM"};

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
	if (!executableFolder.empty() && FileExists(beside))
	{
		return beside;
	}
	return "/etc/orvale/machine.reg";
}

CFileStamp StampOf(const std::string& path)
{
	CFileStamp stamp;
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

// ---- Reading the REGEDIT4 text ----

std::string Trim(const std::string& text)
{
	size_t begin = 0;
	size_t end = text.size();
	while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
	{
		++begin;
	}
	while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
	{
		--end;
	}
	return text.substr(begin, end - begin);
}

/** Reads a quoted text with \\ and \" escapes starting at text[pos] == '"'; pos ends after the closing quote. */
bool ParseQuoted(const std::string& text, size_t* pos, std::string* out)
{
	size_t i = *pos;
	if (i >= text.size() || text[i] != '"')
	{
		return false;
	}
	++i;
	out->clear();
	while (i < text.size())
	{
		const char c = text[i];
		if (c == '"')
		{
			*pos = i + 1;
			return true;
		}
		if (c == '\\')
		{
			if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"'))
			{
				return false;
			}
			out->push_back(text[i + 1]);
			i += 2;
			continue;
		}
		out->push_back(c);
		++i;
	}
	return false;
}

int HexDigit(char c)
{
	if (c >= '0' && c <= '9')
	{
		return c - '0';
	}
	if (c >= 'a' && c <= 'f')
	{
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F')
	{
		return c - 'A' + 10;
	}
	return -1;
}

bool ParseHexBytes(const std::string& text, std::vector<u8>* bytes)
{
	bytes->clear();
	size_t i = 0;
	const std::string body = Trim(text);
	if (body.empty())
	{
		return true;
	}
	while (true)
	{
		while (i < body.size() && (body[i] == ' ' || body[i] == '\t'))
		{
			++i;
		}
		if (i >= body.size())
		{
			return false;
		}
		const int high = HexDigit(body[i]);
		const int low = i + 1 < body.size() ? HexDigit(body[i + 1]) : -1;
		if (high < 0 || low < 0)
		{
			return false;
		}
		bytes->push_back(static_cast<u8>(high * 16 + low));
		i += 2;
		while (i < body.size() && (body[i] == ' ' || body[i] == '\t'))
		{
			++i;
		}
		if (i == body.size())
		{
			return true;
		}
		if (body[i] != ',')
		{
			return false;
		}
		++i;
	}
}

/** Reads one "name"=data line; false when it is not one. */
bool ParseValueLine(const std::string& line, CValue* value)
{
	size_t pos = 0;
	if (!line.empty() && line[0] == '@')
	{
		value->name.clear();
		pos = 1;
	}
	else if (!ParseQuoted(line, &pos, &value->name))
	{
		return false;
	}
	while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
	{
		++pos;
	}
	if (pos >= line.size() || line[pos] != '=')
	{
		return false;
	}
	++pos;
	while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
	{
		++pos;
	}
	const std::string data = line.substr(pos);
	if (!data.empty() && data[0] == '"')
	{
		size_t end = 0;
		std::string text;
		if (!ParseQuoted(data, &end, &text) || !Trim(data.substr(end)).empty())
		{
			return false;
		}
		value->type = REG_SZ;
		value->data.assign(text.begin(), text.end());
		value->data.push_back(0);
		return true;
	}
	if (data.compare(0, 6, "dword:") == 0)
	{
		const std::string digits = Trim(data.substr(6));
		if (digits.empty() || digits.size() > 8)
		{
			return false;
		}
		u32 number = 0;
		for (const char c : digits)
		{
			const int digit = HexDigit(c);
			if (digit < 0)
			{
				return false;
			}
			number = number * 16 + static_cast<u32>(digit);
		}
		value->type = REG_DWORD;
		value->data = {static_cast<u8>(number), static_cast<u8>(number >> 8), static_cast<u8>(number >> 16),
					   static_cast<u8>(number >> 24)};
		return true;
	}
	if (data.compare(0, 4, "hex:") == 0)
	{
		value->type = REG_BINARY;
		return ParseHexBytes(data.substr(4), &value->data);
	}
	if (data.compare(0, 4, "hex(") == 0)
	{
		const size_t close = data.find("):", 4);
		if (close == std::string::npos || close == 4 || close > 12)
		{
			return false;
		}
		u32 type = 0;
		for (size_t i = 4; i < close; ++i)
		{
			const int digit = HexDigit(data[i]);
			if (digit < 0)
			{
				return false;
			}
			type = type * 16 + static_cast<u32>(digit);
		}
		value->type = type;
		return ParseHexBytes(data.substr(close + 2), &value->data);
	}
	return false;
}

/** Splits a section header's path into branch root and path below it; -1 for a root of neither branch. */
int ParseSectionPath(const std::string& inside, std::string* path)
{
	const size_t slash = inside.find('\\');
	const std::string root = inside.substr(0, slash);
	*path = slash == std::string::npos ? std::string() : inside.substr(slash + 1);
	for (int branch = 0; branch < 2; ++branch)
	{
		if (EqualsNoCase(root, RootNames[branch]) || EqualsNoCase(root, RootShortNames[branch]))
		{
			return branch;
		}
	}
	return -1;
}

CSection* FindSection(CBranch& branch, const std::string& path)
{
	for (CSection& section : branch.sections)
	{
		if (!section.foreign && EqualsNoCase(section.path, path))
		{
			return &section;
		}
	}
	return nullptr;
}

CValue* FindValue(CSection& section, const std::string& name)
{
	for (CLine& line : section.lines)
	{
		if (!line.raw && EqualsNoCase(line.value.name, name))
		{
			return &line.value;
		}
	}
	return nullptr;
}

void AddValueLine(CSection& section, CValue value)
{
	if (CValue* existing = FindValue(section, value.name))
	{
		*existing = std::move(value);
		return;
	}
	CLine line;
	line.value = std::move(value);
	section.lines.push_back(std::move(line));
}

bool IsHexContinuation(const std::string& line)
{
	const std::string body = Trim(line);
	if (body.empty())
	{
		return false;
	}
	for (size_t i = 0; i < body.size(); ++i)
	{
		const char c = body[i];
		if (HexDigit(c) < 0 && c != ',' && c != ' ' && c != '\t' && !(c == '\\' && i + 1 == body.size()))
		{
			return false;
		}
	}
	return true;
}

void ParseBranchText(int branchIndex, const std::string& text, CBranch* branch)
{
	branch->preamble.clear();
	branch->sections.clear();
	// Split into lines; a line whose data ends with a backslash continues on the next (long hex values).
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
		{
			end = text.size();
		}
		std::string line = text.substr(start, end - start);
		if (!line.empty() && line.back() == '\r')
		{
			line.pop_back();
		}
		lines.push_back(std::move(line));
		start = end + 1;
	}

	CSection* current = nullptr;
	bool sawSignature = false;
	for (size_t i = 0; i < lines.size(); ++i)
	{
		std::string line = lines[i];
		std::string trimmed = Trim(line);
		if (trimmed.empty())
		{
			continue;
		}
		if (!sawSignature && current == nullptr && branch->preamble.empty() && trimmed == "REGEDIT4")
		{
			sawSignature = true;
			continue;
		}
		if (trimmed[0] == '[' && trimmed.back() == ']')
		{
			std::string path;
			const int root = ParseSectionPath(trimmed.substr(1, trimmed.size() - 2), &path);
			const bool validPath = path.find("\\\\") == std::string::npos && (path.empty() || path.back() != '\\');
			if (root == branchIndex && validPath)
			{
				current = FindSection(*branch, path);
				if (current == nullptr)
				{
					branch->sections.emplace_back();
					current = &branch->sections.back();
					current->path = path;
				}
			}
			else
			{
				branch->sections.emplace_back();
				current = &branch->sections.back();
				current->foreign = true;
				current->header = line;
			}
			continue;
		}
		if (current == nullptr)
		{
			branch->preamble.push_back(line);
			continue;
		}
		// Join continuation lines of hexadecimal data. Only a line of hexadecimal bytes continues a value, so a
		// value cut after its backslash cannot swallow the line after it.
		std::vector<std::string> originals{line};
		while (!current->foreign && trimmed.back() == '\\' && trimmed.find("=hex") != std::string::npos &&
			   i + 1 < lines.size() && IsHexContinuation(lines[i + 1]))
		{
			++i;
			originals.push_back(lines[i]);
			trimmed = Trim(trimmed.substr(0, trimmed.size() - 1) + Trim(lines[i]));
		}
		CValue value;
		if (!current->foreign && trimmed[0] != ';' && ParseValueLine(trimmed, &value))
		{
			AddValueLine(*current, std::move(value));
			continue;
		}
		for (std::string& original : originals)
		{
			CLine raw;
			raw.raw = true;
			raw.text = std::move(original);
			current->lines.push_back(std::move(raw));
		}
	}
}

// ---- Writing the REGEDIT4 text ----

void AppendQuoted(std::string* out, const std::string& text)
{
	out->push_back('"');
	for (const char c : text)
	{
		if (c == '\\' || c == '"')
		{
			out->push_back('\\');
		}
		out->push_back(c);
	}
	out->push_back('"');
}

void AppendHex(std::string* out, const char* prefix, const std::vector<u8>& data)
{
	static const char Digits[] = "0123456789abcdef";
	size_t column = out->size() - out->rfind('\n') - 1;
	out->append(prefix);
	column += std::strlen(prefix);
	for (size_t i = 0; i < data.size(); ++i)
	{
		if (i > 0)
		{
			out->push_back(',');
			++column;
			if (column > 76)
			{
				out->append("\\\n  ");
				column = 2;
			}
		}
		out->push_back(Digits[data[i] >> 4]);
		out->push_back(Digits[data[i] & 15]);
		column += 2;
	}
}

bool IsPlainText(const std::vector<u8>& data)
{
	if (data.empty() || data.back() != 0)
	{
		return false;
	}
	for (size_t i = 0; i + 1 < data.size(); ++i)
	{
		if (data[i] == 0 || data[i] == '\r' || data[i] == '\n')
		{
			return false;
		}
	}
	return true;
}

void AppendValue(std::string* out, const CValue& value)
{
	if (value.name.empty())
	{
		out->push_back('@');
	}
	else
	{
		AppendQuoted(out, value.name);
	}
	out->push_back('=');
	if (value.type == REG_SZ && IsPlainText(value.data))
	{
		AppendQuoted(out, std::string(value.data.begin(), value.data.end() - 1));
	}
	else if (value.type == REG_DWORD && value.data.size() == 4)
	{
		const u32 number = static_cast<u32>(value.data[0]) | static_cast<u32>(value.data[1]) << 8 |
						   static_cast<u32>(value.data[2]) << 16 | static_cast<u32>(value.data[3]) << 24;
		char text[16];
		std::snprintf(text, sizeof(text), "dword:%08x", number);
		out->append(text);
	}
	else if (value.type == REG_BINARY)
	{
		AppendHex(out, "hex:", value.data);
	}
	else
	{
		char prefix[24];
		std::snprintf(prefix, sizeof(prefix), "hex(%x):", value.type);
		AppendHex(out, prefix, value.data);
	}
	out->push_back('\n');
}

std::string FormatBranch(int branchIndex, const CBranch& branch)
{
	std::string out = "REGEDIT4\n";
	for (const std::string& line : branch.preamble)
	{
		out += line;
		out += '\n';
	}
	for (const CSection& section : branch.sections)
	{
		out += '\n';
		if (section.foreign)
		{
			out += section.header;
		}
		else
		{
			out += '[';
			out += RootNames[branchIndex];
			if (!section.path.empty())
			{
				out += '\\';
				out += section.path;
			}
			out += ']';
		}
		out += '\n';
		for (const CLine& line : section.lines)
		{
			if (line.raw)
			{
				out += line.text;
				out += '\n';
			}
			else
			{
				AppendValue(&out, line.value);
			}
		}
	}
	return out;
}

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
	ok = ok && fsync(file) == 0;
	ok = close(file) == 0 && ok;
	ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
	if (!ok)
	{
		unlink(temporary.c_str());
	}
	return ok;
}

/** Makes the branch current: resolves its file and reads it when it is new or changed on disk. */
CBranch& Branch(int index)
{
	CBranch& branch = branches[index];
	const std::string file = ResolvePath(index);
	if (branch.loaded && file != branch.file)
	{
		branch = CBranch();
	}
	const CFileStamp stamp = StampOf(file);
	if (branch.loaded && (branch.unsaved || stamp == branch.stamp))
	{
		return branch;
	}
	branch = CBranch();
	branch.loaded = true;
	branch.file = file;
	branch.stamp = stamp;
	std::string text;
	if (stamp.exists && ReadWholeFile(file, &text))
	{
		ParseBranchText(index, text, &branch);
	}
	return branch;
}

bool SaveBranch(int index, const CBranch& branch)
{
	return index == 0 && ReplaceFile(branch.file, FormatBranch(index, branch));
}

bool KeyExists(const CBranch& branch, const std::string& path)
{
	if (path.empty())
	{
		return true;
	}
	for (const CSection& section : branch.sections)
	{
		if (!section.foreign && IsAtOrBelow(section.path, path))
		{
			return true;
		}
	}
	return false;
}

/** Joins a parent path and a sub-key; false for an empty component. */
bool JoinPath(const std::string& parent, const char* subKey, std::string* path)
{
	*path = parent;
	if (subKey == nullptr || subKey[0] == 0)
	{
		return true;
	}
	const std::string sub(subKey);
	if (sub.find_first_of("\r\n") != std::string::npos)
	{
		return false;
	}
	size_t start = 0;
	while (start <= sub.size())
	{
		size_t end = sub.find('\\', start);
		if (end == std::string::npos)
		{
			end = sub.size();
		}
		if (end == start)
		{
			return false;
		}
		if (!path->empty())
		{
			*path += '\\';
		}
		*path += sub.substr(start, end - start);
		start = end + 1;
	}
	return true;
}

/** The key's own section, or null when the key exists only as a path to deeper keys (it has no values). */
CSection* KeySection(CBranch& branch, const HKEY key)
{
	return FindSection(branch, key->path);
}

ERegResult CopyOut(const CValue& value, u32* type, void* data, u32* size)
{
	if (type != nullptr)
	{
		*type = value.type;
	}
	const u32 needed = static_cast<u32>(value.data.size());
	if (data == nullptr)
	{
		if (size != nullptr)
		{
			*size = needed;
		}
		return eRegSuccess;
	}
	if (size == nullptr)
	{
		return eRegInvalidParameter;
	}
	const u32 room = *size;
	*size = needed;
	if (room < needed)
	{
		return eRegMoreData;
	}
	if (needed > 0)
	{
		std::memcpy(data, value.data.data(), needed);
	}
	return eRegSuccess;
}

ERegResult OpenKey(HKEY parent, const char* subKey, u32 access, HKEY* result, bool create, u32* disposition)
{
	if (result == nullptr)
	{
		return eRegInvalidParameter;
	}
	*result = nullptr;
	if (parent == nullptr)
	{
		return eRegInvalidHandle;
	}
	std::string path;
	if (!JoinPath(parent->path, subKey, &path))
	{
		return eRegInvalidParameter;
	}
	const bool wantsWrite = (access & WriteAccessMask) != 0;
	if (parent->branch == 1 && wantsWrite)
	{
		return eRegAccessDenied;
	}
	std::lock_guard<std::mutex> lock(registryLock);
	CBranch& branch = Branch(parent->branch);
	const bool exists = KeyExists(branch, path);
	if (!exists)
	{
		if (!create)
		{
			return eRegNotFound;
		}
		if (parent->branch == 1)
		{
			return eRegAccessDenied;
		}
		CSection section;
		section.path = path;
		branch.sections.push_back(std::move(section));
		// An empty key carries no data: when the file cannot be written the key still lives for this run.
		if (SaveBranch(0, branch))
		{
			branch.unsaved = false;
			branch.stamp = StampOf(branch.file);
		}
		else
		{
			branch.unsaved = true;
		}
	}
	if (disposition != nullptr)
	{
		*disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
	}
	*result = new CRegistryKey{parent->branch, parent->branch == 0 && wantsWrite, path};
	return eRegSuccess;
}
} // namespace

ERegResult RegOpenKeyEx(HKEY parent, const char* subKey, u32 /*options*/, u32 access, HKEY* result)
{
	return OpenKey(parent, subKey, access, result, false, nullptr);
}

ERegResult RegCreateKeyEx(HKEY parent, const char* subKey, u32 /*options*/, u32 access, HKEY* result, u32* disposition)
{
	return OpenKey(parent, subKey, access, result, true, disposition);
}

ERegResult RegCloseKey(HKEY key)
{
	if (key != nullptr && key != HKEY_CURRENT_USER && key != HKEY_LOCAL_MACHINE)
	{
		delete key;
	}
	return eRegSuccess;
}

ERegResult RegQueryValueEx(HKEY key, const char* name, u32* type, void* data, u32* size)
{
	if (key == nullptr)
	{
		return eRegInvalidHandle;
	}
	std::lock_guard<std::mutex> lock(registryLock);
	CBranch& branch = Branch(key->branch);
	CSection* section = KeySection(branch, key);
	const CValue* value = section != nullptr ? FindValue(*section, name != nullptr ? name : "") : nullptr;
	if (value == nullptr)
	{
		return eRegNotFound;
	}
	return CopyOut(*value, type, data, size);
}

ERegResult RegSetValueEx(HKEY key, const char* name, u32 type, const void* data, u32 size)
{
	if (key == nullptr)
	{
		return eRegInvalidHandle;
	}
	if (!key->writable || key->branch != 0)
	{
		return eRegAccessDenied;
	}
	// A line break in a name could not be written back as one line.
	if ((data == nullptr && size > 0) || (name != nullptr && std::strpbrk(name, "\r\n") != nullptr))
	{
		return eRegInvalidParameter;
	}
	std::lock_guard<std::mutex> lock(registryLock);
	CBranch& branch = Branch(0);
	// Change a copy, so that a failed write leaves the branch as it was.
	CBranch changed = branch;
	CSection* section = FindSection(changed, key->path);
	if (section == nullptr)
	{
		CSection added;
		added.path = key->path;
		changed.sections.push_back(std::move(added));
		section = &changed.sections.back();
	}
	CValue value;
	value.name = name != nullptr ? name : "";
	value.type = type;
	const u8* bytes = static_cast<const u8*>(data);
	value.data.assign(bytes, bytes + size);
	AddValueLine(*section, std::move(value));
	if (!SaveBranch(0, changed))
	{
		return eRegCantWrite;
	}
	branch = std::move(changed);
	branch.unsaved = false;
	branch.stamp = StampOf(branch.file);
	return eRegSuccess;
}

ERegResult RegEnumValue(HKEY key, u32 index, char* name, u32* nameSize, u32* type, void* data, u32* dataSize)
{
	if (key == nullptr)
	{
		return eRegInvalidHandle;
	}
	std::lock_guard<std::mutex> lock(registryLock);
	CBranch& branch = Branch(key->branch);
	CSection* section = KeySection(branch, key);
	if (section == nullptr)
	{
		return eRegNoMoreItems;
	}
	u32 seen = 0;
	for (const CLine& line : section->lines)
	{
		if (line.raw || seen++ != index)
		{
			continue;
		}
		const u32 length = static_cast<u32>(line.value.name.size());
		if (name != nullptr && nameSize != nullptr)
		{
			if (*nameSize <= length)
			{
				*nameSize = length;
				return eRegMoreData;
			}
			std::memcpy(name, line.value.name.c_str(), length + 1);
			*nameSize = length;
		}
		else if (nameSize != nullptr)
		{
			*nameSize = length;
		}
		return CopyOut(line.value, type, data, dataSize);
	}
	return eRegNoMoreItems;
}

int OpenSettingsKeys(HKEY userParent, HKEY machineParent, const char* subKey, CSettingsKeys* keys)
{
	keys->user = nullptr;
	keys->machine = nullptr;
	if (RegCreateKeyEx(userParent, subKey, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &keys->user) != eRegSuccess)
	{
		return 0;
	}
	if (RegOpenKeyEx(machineParent, subKey, 0, KEY_READ, &keys->machine) != eRegSuccess)
	{
		keys->machine = nullptr;
	}
	return 1;
}

void CloseSettingsKeys(CSettingsKeys* keys)
{
	RegCloseKey(keys->user);
	RegCloseKey(keys->machine);
	keys->user = nullptr;
	keys->machine = nullptr;
}

ERegResult QuerySettingValue(const CSettingsKeys& keys, const char* name, u32* type, void* data, u32* size)
{
	const u32 room = size != nullptr ? *size : 0;
	ERegResult result = keys.user != nullptr ? RegQueryValueEx(keys.user, name, type, data, size) : eRegNotFound;
	if (result != eRegSuccess && keys.machine != nullptr)
	{
		if (size != nullptr)
		{
			*size = room;
		}
		result = RegQueryValueEx(keys.machine, name, type, data, size);
	}
	return result;
}

u32 ReadSettingNumber(const CSettingsKeys& keys, const char* name, u32 defaultValue)
{
	const HKEY order[2] = {keys.user, keys.machine};
	for (const HKEY key : order)
	{
		if (key == nullptr)
		{
			continue;
		}
		u32 type = REG_NONE;
		u8 bytes[4];
		u32 size = sizeof(bytes);
		if (RegQueryValueEx(key, name, &type, bytes, &size) == eRegSuccess && type == REG_DWORD && size == 4)
		{
			return static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
				   static_cast<u32>(bytes[3]) << 24;
		}
	}
	if (keys.user != nullptr)
	{
		const u8 bytes[4] = {static_cast<u8>(defaultValue), static_cast<u8>(defaultValue >> 8),
							 static_cast<u8>(defaultValue >> 16), static_cast<u8>(defaultValue >> 24)};
		RegSetValueEx(keys.user, name, REG_DWORD, bytes, sizeof(bytes));
	}
	return defaultValue;
}

int ReadSettingText(const CSettingsKeys& keys, const char* name, char* buffer, u32 size, const char* defaultText)
{
	if (buffer == nullptr || size == 0)
	{
		return 0;
	}
	const HKEY order[2] = {keys.user, keys.machine};
	for (const HKEY key : order)
	{
		if (key == nullptr)
		{
			continue;
		}
		u32 type = REG_NONE;
		u32 got = size;
		if (RegQueryValueEx(key, name, &type, buffer, &got) == eRegSuccess && type == REG_SZ)
		{
			// A stored text need not carry its terminating zero; there is room for it only inside the buffer.
			if (got < size)
			{
				buffer[got] = 0;
				return 1;
			}
			if (got > 0 && buffer[got - 1] == 0)
			{
				return 1;
			}
		}
	}
	if (defaultText == nullptr)
	{
		buffer[0] = 0;
		return 0;
	}
	if (keys.user != nullptr)
	{
		RegSetValueEx(keys.user, name, REG_SZ, defaultText, static_cast<u32>(std::strlen(defaultText) + 1));
	}
	std::snprintf(buffer, size, "%s", defaultText);
	return 1;
}

void RegistrySetPaths(const char* userFile, const char* machineFile)
{
	std::lock_guard<std::mutex> lock(registryLock);
	pathsOverridden = userFile != nullptr || machineFile != nullptr;
	overridePaths[0] = userFile != nullptr ? userFile : "";
	overridePaths[1] = machineFile != nullptr ? machineFile : "";
	branches[0] = CBranch();
	branches[1] = CBranch();
}

std::string RegistryFilePath(int branch)
{
	std::lock_guard<std::mutex> lock(registryLock);
	return branch == 0 || branch == 1 ? ResolvePath(branch) : std::string();
}
