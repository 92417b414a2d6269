#include "platform/Resources.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{
#ifdef ORVALE_TEST_NO_RESOURCES

// Built into a program that embeds no resource file: it links, and every lookup fails cleanly.
TEST(ResourcesAbsentTest, ProgramWithoutResourcesHasNone)
{
	EXPECT_TRUE(ModuleResources().Entries().empty());
	EXPECT_FALSE(ModuleResources().Damaged());
	char buffer[16] = "unchanged";
	EXPECT_EQ(0, LoadStringA(7936, buffer, sizeof(buffer)));
	EXPECT_STREQ("", buffer);
	CVersionInfo info;
	EXPECT_FALSE(GetModuleVersionInfo(&info));
}

#else

/** A resource file that holds one entry: string block 1, language 0x409, with @p body as its data. */
std::vector<u8> StringBlockResource(const std::vector<u8>& body)
{
	// clang-format off
	std::vector<u8> resource = {
		static_cast<u8>(body.size()), 0, 0, 0, 0x20, 0, 0, 0, // data size, header size
		0xFF, 0xFF, RT_STRING, 0, 0xFF, 0xFF, 1, 0,           // type, name
		0, 0, 0, 0, 0, 0, 0x09, 0x04,                         // data version, memory flags, language
		0, 0, 0, 0, 0, 0, 0, 0,                               // version, characteristics
	};
	// clang-format on
	resource.insert(resource.end(), body.begin(), body.end());
	return resource;
}

std::string Load(u32 id, int size = 512)
{
	std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
	const int length = LoadStringA(id, buffer.data(), size);
	EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer.data())) << id;
	EXPECT_EQ('#', buffer[static_cast<size_t>(size)]) << id << ": wrote past the buffer";
	EXPECT_EQ(buffer.data(), LoadStringText(id, size)) << id;
	return buffer.data();
}

TEST(ResourcesTest, StringTableFromTheEmbeddedResources)
{
	ASSERT_FALSE(ModuleResources().Entries().empty());
	EXPECT_FALSE(ModuleResources().Damaged());
	const struct
	{
		u32 id;
		const char* text;
	} cases[] = {
		{0, "first of block 1"},
		{15, "last of block 1"},
		{16, "first of block 2"},
		{7936, "Software\\Tessavane\\Orvale\\BaseGame"},
		{7937, "Quote \"inside\" and tab\there"},
		// Windows-1252: e acute, euro sign and curly quotes have bytes; omega and an emoji (two UTF-16 units) don't.
		{8193, "Caf\xE9 \x80 \x93q\x94 ? ?"},
		{8200, "a"},
		{65535, "last id"},
		{1, ""},     // missing in an existing block
		{8201, ""},  // missing after the last string of its block
		{40000, ""}, // no such block
		{70000, ""}, // beyond the ids a string table can have
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(c.text, Load(c.id)) << c.id;
	}
	EXPECT_EQ("firs", Load(0, 5));
	EXPECT_EQ("", Load(0, 1));
	EXPECT_EQ(0, LoadStringA(0, nullptr, 10));
	EXPECT_EQ("", LoadStringText(0, 0));

	std::string text;
	EXPECT_TRUE(LoadResourceString(16, &text));
	EXPECT_EQ("first of block 2", text);
	EXPECT_FALSE(LoadResourceString(17, &text));
	EXPECT_EQ("", text);
}

TEST(ResourcesTest, VersionBlockFromTheEmbeddedResources)
{
	CVersionInfo info;
	ASSERT_TRUE(GetModuleVersionInfo(&info));
	EXPECT_EQ(0xFEEF04BDu, info.fixed.signature);
	EXPECT_EQ(0x00010002u, info.fixed.fileVersionMS);
	EXPECT_EQ(0x00030004u, info.fixed.fileVersionLS);
	EXPECT_EQ(0x00010002u, info.fixed.productVersionMS);
	EXPECT_EQ(0u, info.fixed.productVersionLS);
	EXPECT_EQ(0x40004u, info.fixed.fileOS);
	EXPECT_EQ(1u, info.fixed.fileType);
	ASSERT_EQ(3u, info.strings.size());
	EXPECT_EQ("040904B0", info.strings[0].table);
	EXPECT_EQ("ProductName", info.strings[0].key);
	EXPECT_STREQ("Orvale Test", info.FindString("productname"));
	EXPECT_STREQ("1.2.3.4", info.FindString("FileVersion"));
	EXPECT_STREQ("Caf\xE9", info.FindString("Comments"));
	EXPECT_EQ(nullptr, info.FindString("CompanyName"));
	ASSERT_EQ(1u, info.translations.size());
	EXPECT_EQ(0x04B00409u, info.translations[0]);
}

TEST(ResourcesTest, ResourcesByTypeNameAndLanguage)
{
	const CResourceFile& file = ModuleResources();
	const CResourceEntry* data = file.Find(MakeIntResource(10), CResourceName{0, "sampledata"});
	ASSERT_NE(nullptr, data);
	ASSERT_EQ(4u, data->size);
	EXPECT_EQ(0, std::memcmp("abc", data->data, 4));
	EXPECT_EQ(0x409, data->language);
	EXPECT_EQ(data, file.Find(MakeIntResource(10), CResourceName{0, "SAMPLEDATA"}, 0x409));
	EXPECT_EQ(data, file.Find(MakeIntResource(10), CResourceName{0, "SAMPLEDATA"}, 0x407)) << "falls back";
	EXPECT_EQ(nullptr, file.Find(MakeIntResource(10), CResourceName{0, "SAMPLE"}));
	EXPECT_EQ(nullptr, file.Find(MakeIntResource(10), MakeIntResource(1)));

	const CResourceEntry* custom = file.Find(CResourceName{0, "CustomType"}, CResourceName{0, "named"});
	ASSERT_NE(nullptr, custom);
	ASSERT_GE(custom->size, 2u);
	EXPECT_EQ(0, std::memcmp("xy", custom->data, 2));

	const u8* bytes = nullptr;
	u32 size = 0;
	EXPECT_EQ(1, FindModuleResource(MakeIntResource(RT_VERSION), MakeIntResource(1), &bytes, &size));
	EXPECT_GT(size, 52u);
	EXPECT_EQ(0, FindModuleResource(MakeIntResource(RT_DIALOG), MakeIntResource(1), &bytes, &size));
}

TEST(ResourcesTest, TextConversionToWindows1252)
{
	const struct
	{
		std::u16string in;
		std::string out;
	} cases[] = {
		{u"plain", "plain"},
		{u"\u00A0\u00E9\u00FF", "\xA0\xE9\xFF"},
		{u"\u20AC\u201A\u0192\u2122\u0178", "\x80\x82\x83\x99\x9F"},
		{u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"}, // the five bytes the code page leaves as they are
		{u"\u0080\u0099", "??"},                                     // C1 controls that the code page maps elsewhere
		{u"\u4E2D\u03A9", "??"},
		{u"\U0001F600x", "?x"},    // a surrogate pair is one character
		{u"\xD800x\xDC00", "?x?"}, // lone halves
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(c.out, Utf16ToWindows1252(c.in.data(), c.in.size()));
	}
}

TEST(ResourcesTest, CutAndDamagedFilesNeverReadOutside)
{
	const CResourceFile& embedded = ModuleResources();
	ASSERT_FALSE(embedded.Entries().empty());
	const u8* start = OrvaleModuleResources;
	const u32 total = OrvaleModuleResourcesSize;
	size_t previous = 0;
	for (u32 cut = 0; cut <= total; ++cut)
	{
		// A heap copy of exactly the cut size lets the address sanitizer catch any read past it.
		std::unique_ptr<u8[]> copy(new u8[cut > 0 ? cut : 1]);
		std::memcpy(copy.get(), start, cut);
		CResourceFile file;
		file.Open(copy.get(), cut);
		EXPECT_GE(file.Entries().size(), previous) << cut;
		previous = file.Entries().size();
		std::string text;
		(void)FindStringInTable(file, 7936, &text);
		for (const CResourceEntry& entry : file.Entries())
		{
			if (entry.typeIsId && entry.typeId == RT_VERSION)
			{
				CVersionInfo info;
				(void)ParseVersionInfo(entry.data, entry.size, &info);
			}
		}
	}
	EXPECT_EQ(embedded.Entries().size(), previous);

	// A version block cut anywhere is refused, never read beyond.
	const CResourceEntry* version = embedded.Find(MakeIntResource(RT_VERSION), MakeIntResource(1));
	ASSERT_NE(nullptr, version);
	for (u32 cut = 0; cut < version->size; ++cut)
	{
		std::unique_ptr<u8[]> copy(new u8[cut > 0 ? cut : 1]);
		std::memcpy(copy.get(), version->data, cut);
		CVersionInfo info;
		EXPECT_FALSE(ParseVersionInfo(copy.get(), cut, &info)) << cut;
	}

	// Header sizes that point outside the file.
	const u8 badHeader[] = {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
	CResourceFile file;
	file.Open(badHeader, sizeof(badHeader));
	EXPECT_TRUE(file.Damaged());
	EXPECT_TRUE(file.Entries().empty());

	// A string block whose first length runs past the block.
	const std::vector<u8> resource = StringBlockResource({0x20, 0x00, 0x41, 0x00});
	file.Open(resource.data(), static_cast<u32>(resource.size()));
	EXPECT_FALSE(file.Damaged());
	ASSERT_EQ(1u, file.Entries().size());
	std::string text;
	EXPECT_FALSE(FindStringInTable(file, 0, &text));
}

TEST(ResourcesTest, ReplacedModuleResources)
{
	const std::vector<u8> resource = StringBlockResource({0x02, 0x00, 'h', 0, 'i', 0});
	SetModuleResources(resource.data(), static_cast<u32>(resource.size()));
	EXPECT_EQ("hi", Load(0));
	EXPECT_EQ("", Load(7936));
	SetModuleResources(nullptr, 0);
	EXPECT_EQ("first of block 1", Load(0));
}

#endif
} // namespace
