// Arguments of lobby lines: decoding, the encoding of names put into lines, tokens and keywords.

#include "net/LobbyText.h"

#include <gtest/gtest.h>

TEST(LobbyTextTest, DecodingUsesTheLowBitsOfTheFirstCharacterAndTheWholeSecond)
{
	struct SCase
	{
		const char* in;
		u32 flags;
		std::string out;
	};
	const SCase cases[] = {
		{"a%41b", LobbyDecode,
		 "a\x71"
		 "b"}, // not hexadecimal: 1 x 16 + '1'
		{"%NB", LobbyDecode, "\""},
		{"ab%4", LobbyDecode, "ab"}, // a '%' without two characters after it ends the text
		{"%M0x", LobbyDecode, "x"},  // a decoded zero byte is left out
		{"<b>", LobbyProtectTags, "<<>b>"},
		{"%<1", LobbyDecode | LobbyProtectTags, "\xFC>1"}, // '<' is protected first: "%<<" is decoded
		{"plain", 0, "plain"},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(TransformLobbyText(c.in, c.flags), c.out) << c.in;
	}
}

// Names that hold quotes, percent signs or control bytes must come back whole and must not end their argument.
TEST(LobbyTextTest, EncodedNamesDecodeBackAndHoldNoQuote)
{
	const std::string names[] = {"plain", "say \"hi\"", "100%", "%22", "tab\there", std::string("\x01\x7f\xff", 3),
								 "a;b",   "<red>"};
	for (const std::string& name : names)
	{
		const std::string encoded = EncodeLobbyText(name);
		EXPECT_EQ(encoded.find('"'), std::string::npos) << name;
		EXPECT_EQ(TransformLobbyText(encoded, LobbyDecode), name) << name;
		std::string line = "\"" + encoded + "\" rest";
		EXPECT_EQ(NextLobbyToken(line, false), name);
		EXPECT_EQ(line, "rest");
	}
	EXPECT_EQ(EncodeLobbyText("a;b", ";").find(';'), std::string::npos);
	EXPECT_EQ(TransformLobbyText(EncodeLobbyText("a;b", ";"), LobbyDecode), "a;b");
}

TEST(LobbyTextTest, TokensQuotedWordsAndRest)
{
	struct SCase
	{
		const char* line;
		bool rest;
		const char* token;
		const char* left;
	};
	const SCase cases[] = {
		{"  word next", false, "word", "next"},
		{"\"two words\"  next", false, "two words", "next"},
		{"\"a%NBb\" x", false, "a\"b", "x"},
		{"\"unclosed", false, "unclosed", ""},
		{"word%NB x", false, "word%NB", "x"}, // only quoted tokens are decoded
		{"  all of it  \t", true, "all of it", ""},
		{"\"quoted\" more", true, "quoted", "more"},
		{"tab\tnext", false, "tab", "next"},
		{"", false, "", ""},
		{"   ", true, "", ""},
	};
	for (const SCase& c : cases)
	{
		std::string line = c.line;
		EXPECT_EQ(NextLobbyToken(line, c.rest), c.token) << c.line;
		EXPECT_EQ(line, c.left) << c.line;
	}
}

TEST(LobbyTextTest, KeywordsNeedABlankOrTheEndAndMatchInCapitals)
{
	struct SCase
	{
		const char* line;
		const char* keyword;
		bool match;
		const char* after;
	};
	const SCase cases[] = {
		{"/msg a b", "msg", true, " a b"}, {"/msgc a b", "msg", false, ""}, {"/msgc a b", "msgc", true, " a b"},
		{"/JOIN x", "join", true, " x"},   {"/joinx", "join", false, ""},   {"/join", "join", true, ""},
		{"$user;a", "user", false, ""},    {"/", "join", false, ""},
	};
	for (const SCase& c : cases)
	{
		std::string after;
		EXPECT_EQ(MatchLobbyKeyword(c.line, 1, c.keyword, after), c.match) << c.line;
		if (c.match)
		{
			EXPECT_EQ(after, c.after) << c.line;
		}
	}
	EXPECT_EQ(LobbyNumber("0x10"), 16);
	EXPECT_EQ(LobbyNumber("010"), 8);
	EXPECT_EQ(LobbyNumber("junk"), 0);
	EXPECT_EQ(LobbyUnsigned("0xc0a801c8"), 0xc0a801c8u); // an address above 0x7fffffff is not clipped
}
