// Hand-shake frames: round trips, and every length a hostile peer can put in them.

#include "net/LobbyFrame.h"

#include <gtest/gtest.h>

namespace
{
std::vector<u8> LengthWord(u32 length)
{
	return {static_cast<u8>(length), static_cast<u8>(length >> 8), static_cast<u8>(length >> 16),
			static_cast<u8>(length >> 24)};
}

/** Feeds @p bytes one at a time, as a slow peer would send them. */
CLobbyFrameReader::EResult FeedBytewise(CLobbyFrameReader& reader, const std::vector<u8>& bytes)
{
	CLobbyFrameReader::EResult result = CLobbyFrameReader::eNeedMore;
	for (u8 byte : bytes)
	{
		u32 used = 0;
		result = reader.Add(&byte, 1, used);
		if (result != CLobbyFrameReader::eNeedMore)
		{
			break;
		}
	}
	return result;
}
} // namespace

TEST(LobbyFrameTest, MessagesRoundTrip)
{
	SLobbyLogin login;
	login.name = "Alice";
	login.password = "secret";
	login.newAccount = true;
	login.email = "a@example.org";
	login.location = "Here";
	login.description = "likes tanks";
	login.age = 33;
	login.gender = 1;
	const std::vector<u8> frame = BuildLobbyLogin(login);
	ASSERT_GE(frame.size(), LobbyFrameMinimum);
	CLobbyFrameReader reader;
	ASSERT_EQ(FeedBytewise(reader, frame), CLobbyFrameReader::eFrame);
	ASSERT_EQ(reader.Frame(), frame);
	SLobbyLogin back;
	ASSERT_TRUE(ParseLobbyLogin(reader.Frame().data(), static_cast<u32>(reader.Frame().size()), back));
	EXPECT_EQ(back.name, "Alice");
	EXPECT_EQ(back.password, "secret");
	EXPECT_TRUE(back.newAccount);
	EXPECT_EQ(back.location, "Here");
	EXPECT_EQ(back.age, 33);
	EXPECT_EQ(back.description, "likes tanks");

	SLobbyLoginReply reply;
	reply.status = 1;
	reply.text = "taken";
	reply.similar = {"Alice1", "Alice2"};
	const std::vector<u8> replyFrame = BuildLobbyLoginReply(reply);
	SLobbyLoginReply replyBack;
	ASSERT_TRUE(ParseLobbyLoginReply(replyFrame.data(), static_cast<u32>(replyFrame.size()), replyBack));
	EXPECT_EQ(replyBack.similar, reply.similar);

	// Two frames in one piece: the reader stops after the first and leaves the second's bytes.
	std::vector<u8> both = frame;
	both.insert(both.end(), replyFrame.begin(), replyFrame.end());
	CLobbyFrameReader twice;
	u32 used = 0;
	ASSERT_EQ(twice.Add(both.data(), static_cast<u32>(both.size()), used), CLobbyFrameReader::eFrame);
	EXPECT_EQ(used, frame.size());
}

TEST(LobbyFrameTest, LengthWordsOutsideTheLimitsAreRefused)
{
	const u32 lengths[] = {0, 3, 4, 7, LobbyFrameMaximum + 1, 0x7FFFFFFF, 0xFFFFFFFF};
	for (u32 length : lengths)
	{
		CLobbyFrameReader reader;
		EXPECT_EQ(FeedBytewise(reader, LengthWord(length)), CLobbyFrameReader::eBadLength) << length;
	}
	CLobbyFrameReader reader;
	EXPECT_EQ(FeedBytewise(reader, LengthWord(LobbyFrameMaximum)), CLobbyFrameReader::eNeedMore);
}

TEST(LobbyFrameTest, HostileBodiesAreRefusedOrCut)
{
	// A refusal text of 300 bytes is cut to 259; a server list of the same length is kept whole.
	SLobbyHelloReply refused;
	refused.status = 7;
	refused.text = std::string(300, 'x');
	std::vector<u8> frame = BuildLobbyHelloReply(refused);
	SLobbyHelloReply back;
	ASSERT_TRUE(ParseLobbyHelloReply(frame.data(), static_cast<u32>(frame.size()), back));
	EXPECT_EQ(back.text.size(), LobbyReplyTextMaximum);
	SLobbyLoginReply login;
	login.status = 2;
	login.text = std::string(1000, 'y');
	frame = BuildLobbyLoginReply(login);
	SLobbyLoginReply loginBack;
	ASSERT_TRUE(ParseLobbyLoginReply(frame.data(), static_cast<u32>(frame.size()), loginBack));
	EXPECT_EQ(loginBack.text.size(), LobbyReplyTextMaximum);

	struct SCase
	{
		const char* what;
		std::vector<u8> body;
	};
	const SCase cases[] = {
		{"text longer than the body", CLobbyBodyWriter().Word(0).Word(1).Word(1000).body},
		{"text length beyond any limit", CLobbyBodyWriter().Word(0).Word(1).Word(0xFFFFFFF0).body},
		{"body ends inside the address", CLobbyBodyWriter().Word(0).body},
	};
	for (const SCase& c : cases)
	{
		const std::vector<u8> bad = BuildLobbyFrame(c.body);
		SLobbyHelloReply reply;
		EXPECT_FALSE(ParseLobbyHelloReply(bad.data(), static_cast<u32>(bad.size()), reply)) << c.what;
	}

	// Similar names without an end, or more of them than any screen shows, are refused whole.
	CLobbyBodyWriter endless;
	endless.Word(1).Text("taken");
	for (int i = 0; i < 100; ++i)
	{
		endless.Text("name");
	}
	endless.Word(0);
	frame = BuildLobbyFrame(endless.body);
	EXPECT_FALSE(ParseLobbyLoginReply(frame.data(), static_cast<u32>(frame.size()), loginBack));
	frame = BuildLobbyFrame(CLobbyBodyWriter().Word(1).Text("taken").Text("a").body);
	EXPECT_FALSE(ParseLobbyLoginReply(frame.data(), static_cast<u32>(frame.size()), loginBack));

	// Not a zlib stream, and a length word that does not match the bytes.
	std::vector<u8> garbage = LengthWord(12);
	garbage.insert(garbage.end(), {1, 2, 3, 4, 5, 6, 7, 8});
	EXPECT_FALSE(ParseLobbyHelloReply(garbage.data(), static_cast<u32>(garbage.size()), back));
	frame = BuildLobbyHelloReply(refused);
	EXPECT_FALSE(ParseLobbyHelloReply(frame.data(), static_cast<u32>(frame.size() - 1), back));
}
