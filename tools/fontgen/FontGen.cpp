// Generates the text overlay's glyph table: 256 glyphs of 8 x 16 pixels for the characters of code page 1250, taken
// from a PSF console font (gzip-compressed, version 1 or 2, 8 pixels wide, 16 rows, with a Unicode table). Each glyph
// is 16 bytes, one a row from the top, the leftmost pixel in the highest bit. Codes without a character (the control
// codes, 127 and the five holes of the code page) and characters the font lacks stay blank.
//
//   orvale_fontgen FONT.psf.gz OUTPUT.cpp
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include <zlib.h>

namespace
{
// Unicode of the codes 0x80..0xFF of code page 1250; 0 where the code page defines no character.
const std::uint16_t HighCodes[128] = {
	0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
	0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
	0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
	0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
	0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
	0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
	0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
	0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
	0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
	0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

std::uint32_t UnicodeOf(int code)
{
	if (code >= 0x20 && code < 0x7F)
	{
		return static_cast<std::uint32_t>(code);
	}
	return code >= 0x80 ? HighCodes[code - 0x80] : 0;
}

bool ReadAll(const char* path, std::vector<std::uint8_t>& out)
{
	gzFile file = gzopen(path, "rb");
	if (file == nullptr)
	{
		return false;
	}
	std::uint8_t buffer[65536];
	int n = 0;
	while ((n = gzread(file, buffer, sizeof(buffer))) > 0)
	{
		out.insert(out.end(), buffer, buffer + n);
	}
	gzclose(file);
	return n == 0;
}

std::uint32_t Word(const std::vector<std::uint8_t>& b, std::size_t at)
{
	return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Decodes one UTF-8 character at @p at (advancing it); 0xFFFFFFFF for a malformed one.
std::uint32_t NextUtf8(const std::vector<std::uint8_t>& b, std::size_t& at, std::size_t end)
{
	const std::uint32_t lead = b[at++];
	int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
	if (extra < 0 || at + static_cast<std::size_t>(extra) > end)
	{
		return 0xFFFFFFFFu;
	}
	std::uint32_t c = extra == 0 ? lead : lead & (0x3Fu >> extra);
	for (; extra > 0; --extra)
	{
		c = c << 6 | (b[at++] & 0x3Fu);
	}
	return c;
}

// Maps Unicode characters to glyph numbers from the font's table; false for a font this generator cannot use.
bool ReadFont(const std::vector<std::uint8_t>& b, std::map<std::uint32_t, std::size_t>& glyphOf, std::size_t& glyphs,
			  std::size_t& glyphCount)
{
	std::size_t table = 0;
	if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04)
	{
		// Version 1: 8 pixels wide; mode bit 0 doubles the glyph count, bits 1 and 2 announce the table.
		if (b[3] != 16 || (b[2] & 0x06) == 0)
		{
			return false;
		}
		glyphCount = (b[2] & 1) ? 512 : 256;
		glyphs = 4;
		table = glyphs + glyphCount * 16;
		for (std::size_t g = 0; g < glyphCount && table + 1 < b.size(); ++g)
		{
			bool sequence = false;
			for (; table + 1 < b.size(); table += 2)
			{
				const std::uint32_t c = b[table] | b[table + 1] << 8;
				if (c == 0xFFFF)
				{
					table += 2;
					break;
				}
				sequence = sequence || c == 0xFFFE;
				if (!sequence && !glyphOf.count(c))
				{
					glyphOf[c] = g;
				}
			}
		}
		return true;
	}
	if (b.size() >= 32 && Word(b, 0) == 0x864AB572u)
	{
		const std::uint32_t header = Word(b, 8);
		const std::uint32_t flags = Word(b, 12);
		glyphCount = Word(b, 16);
		const std::uint32_t bytes = Word(b, 20);
		if ((flags & 1) == 0 || bytes != 16 || Word(b, 24) != 16 || Word(b, 28) != 8 || header > b.size() ||
			glyphCount > (b.size() - header) / 16)
		{
			return false;
		}
		glyphs = header;
		table = glyphs + glyphCount * 16;
		for (std::size_t g = 0; g < glyphCount && table < b.size(); ++g)
		{
			bool sequence = false;
			while (table < b.size())
			{
				if (b[table] == 0xFF)
				{
					++table;
					break;
				}
				if (b[table] == 0xFE)
				{
					sequence = true;
					++table;
					continue;
				}
				const std::uint32_t c = NextUtf8(b, table, b.size());
				if (c == 0xFFFFFFFFu)
				{
					return false;
				}
				if (!sequence && !glyphOf.count(c))
				{
					glyphOf[c] = g;
				}
			}
		}
		return true;
	}
	return false;
}
} // namespace

int main(int argc, char** argv)
{
	if (argc != 3)
	{
		std::fprintf(stderr, "usage: orvale_fontgen FONT.psf.gz OUTPUT.cpp\n");
		return 2;
	}
	std::vector<std::uint8_t> font;
	std::map<std::uint32_t, std::size_t> glyphOf;
	std::size_t glyphs = 0;
	std::size_t glyphCount = 0;
	if (!ReadAll(argv[1], font) || !ReadFont(font, glyphOf, glyphs, glyphCount) ||
		glyphs + glyphCount * 16 > font.size())
	{
		std::fprintf(stderr, "orvale_fontgen: %s is not an 8 x 16 console font with a Unicode table\n", argv[1]);
		return 1;
	}
	std::FILE* out = std::fopen(argv[2], "w");
	if (out == nullptr)
	{
		std::fprintf(stderr, "orvale_fontgen: cannot write %s\n", argv[2]);
		return 1;
	}
	std::fprintf(out, "// Generated by orvale_fontgen from %s; do not edit.\n", argv[1]);
	std::fprintf(out, "#include \"engine/overlay/OverlayFont.h\"\n\nconst u8 OverlayFontGlyphs[256][16] = {\n");
	int missing = 0;
	for (int code = 0; code < 256; ++code)
	{
		const std::uint32_t c = UnicodeOf(code);
		const auto found = c != 0 ? glyphOf.find(c) : glyphOf.end();
		missing += c != 0 && found == glyphOf.end();
		std::fprintf(out, "\t{");
		for (int row = 0; row < 16; ++row)
		{
			const unsigned bits = found == glyphOf.end() ? 0u : font[glyphs + found->second * 16 + row];
			std::fprintf(out, "%s0x%02X", row ? ", " : "", bits);
		}
		std::fprintf(out, "}, // 0x%02X\n", code);
	}
	std::fprintf(out, "};\n");
	const bool written = std::fclose(out) == 0;
	if (missing != 0)
	{
		std::fprintf(stderr, "orvale_fontgen: %d characters of the code page are not in the font\n", missing);
	}
	return written ? 0 : 1;
}
