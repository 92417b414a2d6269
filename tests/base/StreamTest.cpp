/*
 * Checks the buffered stream class through two kinds of device: a memory buffer, and a recording
 * stream that notes what reaches the raw calls. Data passes through a 512-byte buffer between the
 * caller and the device, so many sizes here are chosen to cross that limit. An error goes into the
 * stream's status and stays there, which makes later reads and writes do nothing until Close. A
 * stream must be opened with a valid mode before use, and Close both reports whether all went well
 * and makes the object usable again.
 */
#include "base/MemoryStream.h"
#include "base/StreamTestData.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{
/** A stream over a text that records every raw call's count and device position. */
class CRecordingStream : public CStream
{
public:
	explicit CRecordingStream(std::string bytes) : data(std::move(bytes)) {}
	// Close has to run here, not in a base destructor: by then the overrides below would no longer
	// be called and the members they use would be gone.
	~CRecordingStream() override { Close(); }

	// The call is logged with the count asked for, before the count is cut to what is left. A last
	// read of 276 bytes is therefore recorded as 512. A negative position means to go on from the
	// cursor; only a read that delivers nothing answers the end status.
	int RawRead(void* destination, i32& count, i32 devicePosition) override
	{
		calls.push_back({count, devicePosition});
		if (devicePosition >= 0)
			cursor = static_cast<size_t>(devicePosition);
		const size_t left = cursor < data.size() ? data.size() - cursor : 0;
		if (static_cast<size_t>(count) > left)
			count = static_cast<i32>(left);
		std::memcpy(destination, data.data() + cursor, static_cast<size_t>(count));
		cursor += static_cast<size_t>(count);
		return count == 0 ? eStatusEnd : eStatusGood;
	}
	// Writes are appended in call order and the position is only recorded, so a test checks
	// placement through the calls and content through the text. On failure the count goes back as
	// 0, meaning that no byte was taken.
	int RawWrite(const void* source, i32& count, i32 devicePosition) override
	{
		calls.push_back({count, devicePosition});
		if (failWrites)
		{
			count = 0;
			return eStatusDeviceError;
		}
		written.append(static_cast<const char*>(source), static_cast<size_t>(count));
		return eStatusGood;
	}
	int RawFlush() override
	{
		++flushes;
		return eStatusGood;
	}

	struct Call
	{
		i32 count;
		i32 position;
		// Lets the tests compare whole call lists at once, which checks the number and order of
		// the calls as well as their values.
		bool operator==(const Call&) const = default;
	};
	std::string data;
	size_t cursor = 0;
	std::vector<Call> calls;
	std::string written;
	bool failWrites = false;
	int flushes = 0;
};

TEST(StreamStatus, IsStickyAndSetByWrongUse)
{
	// A u32 read with 2 bytes left: status 1, and the variable's last two bytes stay as they were.
	CCallerBuffer data(std::string("\x11\x22\x33\x44\x55\x66", 6));
	CMemoryStream stream(&data.buffer, &data.size, CStream::eModeRead);
	u32 value = 0xAAAAAAAAu;
	stream.Read(&value, 4);
	EXPECT_EQ(stream.status, 0);
	EXPECT_EQ(value, 0x44332211u);
	value = 0xAAAAAAAAu;
	// The first read took four of the six bytes. The two left, 55 and 66, fill the low half of the
	// variable, and the AA bytes above them show what was not written.
	stream.Read(&value, 4);
	EXPECT_EQ(stream.status, CStream::eStatusEnd);
	EXPECT_EQ(value, 0xAAAA6655u);

	// Once set, nothing reads, and nothing changes the status but Close.
	u8 byte = 0x5A;
	// The calls are chained, and each must leave its target alone because the status is already
	// set.
	stream.ReadByte(byte).Read(&value, 1);
	EXPECT_EQ(byte, 0x5A);
	stream.Write("x", 1);
	EXPECT_EQ(stream.status, CStream::eStatusEnd) << "a failed stream does not even notice the wrong direction";
	EXPECT_EQ(stream.Close(), 0) << "a read stream that ran out is not good";
	EXPECT_EQ(stream.mode, 0u);
	EXPECT_EQ(stream.status, 0);

	// Wrong direction: status 2, and then sticky.
	struct Case
	{
		u32 mode;
		int operation; // 0 Write, 1 WriteByte, 2 Read, 3 ReadByte, 4 ReadLine, 5 ReadStatement
	};
	// Each operation is run on a stream opened for the other direction.
	const Case cases[] = {{CStream::eModeRead, 0},  {CStream::eModeRead, 1},  {CStream::eModeWrite, 2},
						  {CStream::eModeWrite, 3}, {CStream::eModeWrite, 4}, {CStream::eModeWrite, 5}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.operation);
		CCallerBuffer target(std::string("abc"));
		CMemoryStream s(&target.buffer, &target.size, c.mode);
		ASSERT_EQ(s.status, 0);
		char text[8] = "zz";
		u8 b = 0;
		switch (c.operation)
		{
		case 0:
			s.Write("q", 1);
			break;
		case 1:
			s.WriteByte('q');
			break;
		case 2:
			s.Read(text, 1);
			break;
		case 3:
			s.ReadByte(b);
			break;
		case 4:
			s.ReadLine(text, 4, '\n');
			// The text held "zz" before the call, so the line reader empties its destination
			// before it refuses the direction.
			EXPECT_STREQ(text, "") << "the destination starts empty";
			break;
		default:
			s.ReadStatement(text, 4, 0, nullptr);
			break;
		}
		EXPECT_EQ(s.status, CStream::eStatusBadData);
		// One of these two calls has the right direction for the stream's mode, yet it must not
		// run either, as the status is already set.
		s.Write("q", 1).Read(text, 1);
		EXPECT_EQ(s.status, CStream::eStatusBadData);
		EXPECT_EQ(s.Close(), 0);
		// Holds for the write streams too: closing one that failed leaves the caller's buffer with
		// its old content.
		EXPECT_EQ(target.Text(), "abc");
	}
}

TEST(StreamInit, RefusesBadModesAndSecondOpens)
{
	struct Case
	{
		u32 mode;
		i32 baseOffset;
		int expected;
	};
	// Each row gives a mode, a base offset and the expected answer. A mode needs exactly one of
	// read (0x1) and write (0x2), and a base offset of 5 is accepted only for reading.
	const Case cases[] = {
		{0x0, 0, 0},    {0x3, 0, 0},  {0x44 | 0x1, 0, 0}, // neither, both, text with positioned
		{0x2, 5, 0},    {0x1, 5, 1},  {0x5, 5, 1},        // a write stream has no base offset
		{0x41, 0, 1},   {0x42, 0, 1}, {0x6001, 0, 1},     // text, compressed
		{0x9002, 0, 1}, {0xA, 0, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.mode);
		CRecordingStream stream("data");
		EXPECT_EQ(stream.Init(c.mode, c.baseOffset, -1), c.expected);
		EXPECT_EQ(stream.status, c.expected ? 0 : CStream::eStatusDeviceError);
		// A refused open leaves the mode at 0, so the object does not look open, but its status is
		// set and has to be cleared by Close.
		EXPECT_EQ(stream.mode, c.expected ? c.mode : 0u);
		if (c.expected)
		{
			// Already open: refused, and the open stream is marked.
			EXPECT_EQ(stream.Init(CStream::eModeRead, 0, -1), 0);
			EXPECT_EQ(stream.status, CStream::eStatusDeviceError);
		}
		stream.Close();
		// Runs after both outcomes: Close clears the failure of a refused open as well as the mark
		// left by the second open.
		EXPECT_EQ(stream.Init(CStream::eModeRead, 0, -1), 1) << "Close makes the stream usable again";
	}

	CRecordingStream failed("");
	EXPECT_EQ(failed.Init(0x3, 0, -1), 0);
	EXPECT_EQ(failed.Init(CStream::eModeRead, 0, -1), 0) << "a failed status is kept until Close";
}

TEST(StreamClose, FlushesAndAnswersZeroAfterAFailedWrite)
{
	CRecordingStream good("");
	ASSERT_EQ(good.Init(CStream::eModeWrite, 0, -1), 1);
	// Five bytes do not fill the buffer, so the device sees nothing until Close writes them out
	// and flushes it once.
	good.Write("hello", 5);
	EXPECT_EQ(good.written, "") << "held in the buffer";
	EXPECT_EQ(good.Close(), 1);
	EXPECT_EQ(good.written, "hello");
	EXPECT_EQ(good.flushes, 1);
	EXPECT_EQ(good.Close(), 0) << "not open any more";

	CRecordingStream bad("");
	bad.failWrites = true;
	ASSERT_EQ(bad.Init(CStream::eModeWrite, 0, -1), 1);
	// 700 bytes overfill the 512-byte buffer, so the device is called, and fails, during the write
	// itself.
	bad.Write(PatternBytes(700).data(), 700);
	EXPECT_EQ(bad.status, CStream::eStatusDeviceError) << "the first 512 bytes went to the device";
	EXPECT_EQ(bad.Close(), 0);

	CRecordingStream late("");
	late.failWrites = true;
	ASSERT_EQ(late.Init(CStream::eModeWrite, 0, -1), 1);
	// Three bytes stay in the buffer and the status is still 0. The answer of Close is the only
	// sign that they were lost, so callers that write must check it.
	late.Write("abc", 3);
	EXPECT_EQ(late.status, 0);
	EXPECT_EQ(late.Close(), 0) << "the failure shows at the final flush";
}

TEST(StreamRaw, NamesDevicePositionsAsTheModeSays)
{
	const std::string bytes = PatternBytes(1300);
	using Call = CRecordingStream::Call;

	// Base 0, not positioned: the first read names position 0, later ones continue.
	CRecordingStream plain(bytes);
	ASSERT_EQ(plain.Init(CStream::eModeRead, 0, -1), 1);
	std::string out(1300, '\0');
	// Reading one byte at a time shows the buffering: 1300 calls reach the device as three reads
	// of 512 bytes.
	for (char& c : out)
		plain.ReadByte(reinterpret_cast<u8&>(c));
	EXPECT_EQ(out, bytes);
	EXPECT_EQ(plain.calls, (std::vector<Call>{{512, 0}, {512, -1}, {512, -1}}));

	// Positioned, base 100, length 700: every read names base + start, cut to the length.
	CRecordingStream positioned(bytes);
	ASSERT_EQ(positioned.Init(CStream::eModeRead | CStream::eModePositioned, 100, 700), 1);
	std::string member(700, '\0');
	for (char& c : member)
		positioned.ReadByte(reinterpret_cast<u8&>(c));
	EXPECT_EQ(member, bytes.substr(100, 700));
	u8 extra = 0;
	// The length is used up, so the stream ends without asking the device again: the log below
	// holds two reads, not three.
	positioned.ReadByte(extra);
	EXPECT_EQ(positioned.status, CStream::eStatusEnd);
	// The second read starts at 100 + 512 = 612 and asks for 700 - 512 = 188 bytes, so it cannot
	// run into data that follows the member.
	EXPECT_EQ(positioned.calls, (std::vector<Call>{{512, 100}, {188, 612}}));

	// A write stream names its positions only when positioned.
	CRecordingStream writer("");
	ASSERT_EQ(writer.Init(CStream::eModeWrite | CStream::eModePositioned, 0, -1), 1);
	writer.Write(bytes.data(), 1300);
	EXPECT_EQ(writer.Close(), 1);
	EXPECT_EQ(writer.written, bytes);
	// The first two calls are full buffers; the last 1300 - 1024 = 276 bytes go out when the
	// stream is closed.
	EXPECT_EQ(writer.calls, (std::vector<Call>{{512, 0}, {512, 512}, {276, 1024}}));
}

TEST(StreamReadLine, SplitsLinesAndCutsLongOnes)
{
	struct Step
	{
		u32 max;
		const char* line;
		i32 status;
	};
	struct Case
	{
		const char* name;
		std::string data;
		std::vector<Step> steps;
	};
	// A null line stands for 600 letters x, which is longer than one buffer. In "delimiter just
	// past max" the line is cut at three characters before its delimiter is seen, so the next read
	// finds the delimiter at once and gives an empty line.
	const Case cases[] = {
		{"last line without delimiter", "ab\ncd", {{80, "ab", 0}, {80, "cd", 0}, {80, "", 1}}},
		{"last line with delimiter", "ab\n", {{80, "ab", 0}, {80, "", 1}}},
		{"empty lines", "\n\nx\n", {{80, "", 0}, {80, "", 0}, {80, "x", 0}, {80, "", 1}}},
		{"cut at max", "abcde\nf", {{3, "abc", 0}, {3, "de", 0}, {3, "f", 0}, {3, "", 1}}},
		{"delimiter just past max", "abc\nd", {{3, "abc", 0}, {3, "", 0}, {3, "d", 0}}},
		{"empty data", "", {{80, "", 1}, {80, "", 1}}},
		{"line across buffers", std::string(600, 'x') + "\ny", {{1000, nullptr, 0}, {1000, "y", 0}}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CCallerBuffer data(c.data);
		CMemoryStream stream(&data.buffer, &data.size, CStream::eModeRead);
		for (const Step& step : c.steps)
		{
			// One byte more than max, because a line cut at max still gets its terminating zero
			// after it.
			std::vector<char> line(step.max + 1, '#');
			stream.ReadLine(line.data(), step.max, '\n');
			EXPECT_STREQ(line.data(), step.line ? step.line : std::string(600, 'x').c_str());
			// A last line without a delimiter still answers 0; the end shows only on the next
			// read, which finds nothing. A loop that stops on the status must therefore use the
			// line before it reads again.
			EXPECT_EQ(stream.status, step.status);
		}
	}

	// A max of 0 does nothing, not even to the destination.
	CCallerBuffer data(std::string("ab"));
	CMemoryStream stream(&data.buffer, &data.size, CStream::eModeRead);
	char untouched[2] = {'#', 0};
	stream.ReadLine(untouched, 0, '\n');
	EXPECT_EQ(untouched[0], '#');
	char line[8];
	// The delimiter does not occur, so the line runs to the end of the data. It still begins with
	// "a", because the call with a max of 0 consumed nothing.
	stream.ReadLine(line, 7, ';');
	EXPECT_STREQ(line, "ab");
}

TEST(StreamReadStatement, RemovesCommentsAndCollapsesSpace)
{
	struct Case
	{
		const char* name;
		std::string data;
		u32 max;
		u32 options;
		std::vector<std::string> statements; // each read with status 0; then one more read meets the end
		int lines;
	};
	const u32 all = CStream::eCollapseSpace | CStream::eKeepQuoted | CStream::eLineComments | CStream::eBlockComments;
	// Without collapsing, a line feed at the start does not end a statement but stays in its text;
	// with collapsing, blank lines vanish. Line comments alone are recognised only where a
	// statement starts, so "x // y" stays whole. With the block option, slashes after text start a
	// comment too, and the space before them stays unless space is collapsed.
	const Case cases[] = {
		{"comment line, then statement", "// a comment\nname value\n", 80, 0x4, {"name value"}, 2},
		{"empty line kept as LF", "\nname value\n", 80, 0x4, {"\nname value"}, 2},
		{"collapsed space", " a   b \n", 80, 0x1, {"a b"}, 1},
		{"collapsed space without LF", " a   b ", 80, 0x1, {"a b"}, 0},
		{"blank lines dropped when collapsing", "\n\n  \nx\n", 80, 0x1, {"x"}, 4},
		{"statements without options", "a\nb", 80, 0x0, {"a", "b"}, 1},
		{"slashes after text without block option", "x // y\n", 80, 0x4, {"x // y"}, 1},
		{"slashes after text with block option", "x // y\nz\n", 80, 0x4 | 0x8, {"x ", "z"}, 2},
		{"block comment across lines", "x = 1; /* one\ntwo */\ny\n", 80, 0x1 | 0x8, {"x = 1;", "y"}, 3},
		{"quoted text kept", "say \"a  //b\"  // c\n", 80, all, {"say \"a  //b\""}, 1},
		{"cut at max, LF left over", "abcdef\n", 3, 0x0, {"abc", "def", "\n"}, 1},
		{"tabs collapse", "\tkey\t\tvalue\t\n", 80, 0x1, {"key value"}, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CCallerBuffer data(c.data);
		CMemoryStream stream(&data.buffer, &data.size, CStream::eModeRead);
		// Set once for each case and added to by each read, so it ends as the number of line feeds
		// consumed, including those in comments and dropped blank lines: "\n\n  \nx\n" gives 4.
		int lines = 0;
		std::vector<char> text(c.max + 1);
		for (const std::string& expected : c.statements)
		{
			stream.ReadStatement(text.data(), c.max, c.options, &lines);
			EXPECT_EQ(std::string(text.data()), expected);
			EXPECT_EQ(stream.status, 0);
		}
		// The line counter may be null. This last read also shows that nothing is left over, since
		// it gives an empty text and the end status.
		stream.ReadStatement(text.data(), c.max, c.options, nullptr);
		EXPECT_STREQ(text.data(), "");
		EXPECT_EQ(stream.status, CStream::eStatusEnd);
		EXPECT_EQ(lines, c.lines);
	}
}

TEST(StreamSeek, FollowsTheModeRules)
{
	const std::string bytes = PatternBytes(2000);
	struct Case
	{
		const char* name;
		u32 mode;
		i32 offset;
		int origin;
		i32 answer;     // -1 refused
		size_t readsAt; // where the next 4 bytes come from when the seek was allowed
	};
	// All cases start from position 700, so the relative seek by -100 gives 600; from the end, -4
	// gives 2000 - 4 = 1996. A plain stream (0x1) can only go back to its start, while a
	// positioned one (0x5) may go anywhere from 0 up to and including the length.
	const Case cases[] = {
		{"rewind plain", 0x1, 0, 0, 0, 0},
		{"plain refuses other targets", 0x1, 10, 0, -1, 0},
		{"plain refuses relative", 0x1, 0, 1, -1, 0},
		{"positioned from start", 0x5, 1500, 0, 1500, 1500},
		{"positioned relative", 0x5, -100, 1, 600, 600},
		{"positioned from end", 0x5, -4, 2, 1996, 1996},
		{"to the very end", 0x5, 0, 2, 2000, 0},
		{"past the end", 0x5, 1, 2, -1, 0},
		{"before the start", 0x5, -1, 0, -1, 0},
		{"bad origin", 0x5, 0, 3, -1, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CCallerBuffer data(bytes);
		CMemoryStream stream(&data.buffer, &data.size, c.mode);
		std::string skip(700, '\0');
		// More than one buffer is read first, so a rewind cannot be answered from the bytes still
		// held and has to go back to the device.
		stream.Read(skip.data(), 700);
		ASSERT_EQ(stream.status, 0);
		EXPECT_EQ(stream.Seek(c.offset, c.origin), c.answer);
		if (c.answer < 0)
		{
			// A refused seek also sets the status, so the stream cannot be read on from its old
			// place without a Close.
			EXPECT_EQ(stream.status, CStream::eStatusBadData);
			continue;
		}
		EXPECT_EQ(stream.status, 0);
		EXPECT_EQ(stream.GetPosition(), c.answer);
		u32 value = 0;
		stream.Read(&value, 4);
		// Seeking to the very end is allowed; only the read after it fails, so this row's last
		// column is not used.
		if (c.answer == 2000)
		{
			EXPECT_EQ(stream.status, CStream::eStatusEnd);
		}
		else
		{
			EXPECT_EQ(std::memcmp(&value, bytes.data() + c.readsAt, 4), 0);
		}
	}

	// Seek neither looks at nor clears the status; a write stream cannot seek.
	CCallerBuffer data(std::string("abc"));
	CMemoryStream ended(&data.buffer, &data.size, 0x5);
	u32 value;
	ended.Read(&value, 4);
	// The seek answers 0 as if all were well, but the end status from the short read stays, so
	// reads after it would still do nothing.
	EXPECT_EQ(ended.Seek(0, 0), 0);
	EXPECT_EQ(ended.status, CStream::eStatusEnd);
	CCallerBuffer target;
	CMemoryStream writer(&target.buffer, &target.size, CStream::eModeWrite);
	EXPECT_EQ(writer.Seek(0, 0), -1);
	EXPECT_EQ(writer.status, CStream::eStatusBadData);

	// A compressed stream rewinds by inflating again from its start, and seeks nowhere else.
	CCallerBuffer packed;
	{
		CMemoryStream writer(&packed.buffer, &packed.size, 0x6002);
		writer.Write(bytes.data(), static_cast<u32>(bytes.size()));
		ASSERT_EQ(writer.Close(), 1);
	}
	CMemoryStream inflating(&packed.buffer, &packed.size, 0x6001);
	std::string once(1500, '\0'), twice(1500, '\0');
	inflating.Read(once.data(), 1500);
	EXPECT_EQ(inflating.Seek(0, 0), 0);
	inflating.Read(twice.data(), 1500);
	EXPECT_EQ(inflating.status, 0);
	EXPECT_EQ(once, bytes.substr(0, 1500));
	EXPECT_EQ(twice, once);
	// Even a target near the start is refused, since only a rewind to 0 is possible when the data
	// has to be inflated in order.
	EXPECT_EQ(inflating.Seek(5, 0), -1);
	EXPECT_EQ(inflating.status, CStream::eStatusBadData);

	// A rewind of a plain stream with a base offset starts again at the base.
	CRecordingStream based(bytes);
	ASSERT_EQ(based.Init(CStream::eModeRead, 100, -1), 1);
	// Puts the device at the base by hand, so the first read gets byte 100 whether or not it names
	// a position.
	based.cursor = 100;
	u32 first = 0, again = 0;
	based.Read(&first, 4);
	std::string rest(600, '\0');
	// Together with the first four bytes this goes beyond one buffer, so the device cursor is well
	// past the base when the rewind comes.
	based.Read(rest.data(), 600);
	EXPECT_EQ(based.Seek(0, 0), 0);
	based.Read(&again, 4);
	EXPECT_EQ(first, again);
	EXPECT_EQ(std::memcmp(&first, bytes.data() + 100, 4), 0);
}

TEST(StreamRemaining, CountsWhatALengthLeaves)
{
	CCallerBuffer data(PatternBytes(1000));
	CMemoryStream stream(&data.buffer, &data.size, CStream::eModeRead);
	EXPECT_EQ(stream.Remaining(), 1000u);
	std::string part(600, '\0');
	stream.Read(part.data(), 3).Read(part.data(), 600);
	// Counts what the caller has taken, not what was fetched into the buffer: 1000 - 603 = 397,
	// although reading past byte 512 has already filled the buffer again.
	EXPECT_EQ(stream.Remaining(), 397u);

	CCallerBuffer shorter(PatternBytes(1000));
	CMemoryStream limited(&shorter.buffer, &shorter.size, CStream::eModeRead, 10);
	// The length given at opening is the limit, not the 1000 bytes the buffer holds.
	EXPECT_EQ(limited.Remaining(), 10u);

	CRecordingStream open("abc");
	ASSERT_EQ(open.Init(CStream::eModeRead, 0, -1), 1);
	EXPECT_EQ(open.Remaining(), 0xFFFFFFFFu) << "no length";
	CCallerBuffer packed(PatternBytes(10));
	CMemoryStream compressed(&packed.buffer, &packed.size, 0x6001);
	EXPECT_EQ(compressed.Remaining(), 0xFFFFFFFFu) << "compressed";
	CCallerBuffer target;
	CMemoryStream writer(&target.buffer, &target.size, CStream::eModeWrite);
	EXPECT_EQ(writer.Remaining(), 0xFFFFFFFFu) << "a write stream";
}

TEST(StreamCompressed, WritesTwoZlibStreamsAndReadsThemBack)
{
	const std::string header = "HEADER-FIELDS";
	const std::string body = PatternBytes(5000, 7);
	CCallerBuffer packed;
	{
		CMemoryStream writer(&packed.buffer, &packed.size, 0x6002);
		// StartCompression ends the zlib stream that holds the header and begins a new one, so the
		// header can be read without inflating the body.
		writer.Write(header.data(), static_cast<u32>(header.size())).StartCompression();
		writer.Write(body.data(), static_cast<u32>(body.size()));
		EXPECT_EQ(writer.HasFlushed(), 1);
		EXPECT_EQ(writer.Close(), 1);
	}
	const std::string bytes = packed.Text();
	std::string first, second;
	const size_t split = FirstZlibStreamLength(bytes, &first);
	ASSERT_GT(split, 0u);
	EXPECT_EQ(first, header);
	// The second stream must fill the rest exactly, so no bytes lie between the two or after them.
	EXPECT_EQ(FirstZlibStreamLength(bytes.substr(split), &second), bytes.size() - split);
	EXPECT_EQ(second, body);
	EXPECT_LT(bytes.size(), body.size()) << "it did compress";

	// One stream reads the header, restarts, and reads the body; the header's stream ends on its own.
	CMemoryStream reader(&packed.buffer, &packed.size, 0x6001);
	// The reader must ask for exactly the header's length before it restarts. One byte more would
	// set the end status, as the probe below shows, and that status would block the body.
	std::string text(header.size(), '\0');
	reader.Read(text.data(), static_cast<u32>(text.size()));
	EXPECT_EQ(text, header);
	u8 byte = 0;
	CMemoryStream probe(&packed.buffer, &packed.size, 0x6001);
	std::string all(header.size() + 1, '\0');
	probe.Read(all.data(), static_cast<u32>(all.size()));
	EXPECT_EQ(probe.status, CStream::eStatusEnd) << "the first zlib stream holds the header alone";
	reader.StartCompression();
	std::string back(body.size(), '\0');
	reader.Read(back.data(), static_cast<u32>(back.size()));
	EXPECT_EQ(reader.status, 0);
	EXPECT_EQ(back, body);
	reader.ReadByte(byte);
	EXPECT_EQ(reader.status, CStream::eStatusEnd);

	// Without compression StartCompression does nothing.
	CCallerBuffer plain;
	CMemoryStream writer(&plain.buffer, &plain.size, CStream::eModeWrite);
	writer.Write("ab", 2).StartCompression().Write("cd", 2);
	EXPECT_EQ(writer.Close(), 1);
	EXPECT_EQ(plain.Text(), "abcd");
}

TEST(StreamCompressed, ReportsCorruptAndTruncatedData)
{
	const std::string body = PatternBytes(3000, 3);
	CCallerBuffer packed;
	{
		CMemoryStream writer(&packed.buffer, &packed.size, 0x6002);
		writer.Write(body.data(), static_cast<u32>(body.size()));
		ASSERT_EQ(writer.Close(), 1);
	}
	struct Case
	{
		const char* name;
		size_t keep; // bytes of the compressed data given to the reader
		int flipAt;  // a byte to damage, or -1
		i32 status;
	};
	// The truncated data gives the same status as a normal end, so only a caller that knows how
	// many bytes to expect can tell them apart.
	const Case cases[] = {
		{"whole", packed.size, -1, 0},
		{"truncated", packed.size / 2, -1, CStream::eStatusEnd},
		{"damaged header", packed.size, 0, CStream::eStatusDeviceError},
		{"damaged trailer", packed.size, static_cast<int>(packed.size) - 1, CStream::eStatusDeviceError},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string bytes = packed.Text().substr(0, c.keep);
		if (c.flipAt >= 0)
			bytes[static_cast<size_t>(c.flipAt)] ^= 0x55;
		CCallerBuffer data(bytes);
		CMemoryStream reader(&data.buffer, &data.size, 0x6001);
		std::string back(body.size(), '\0');
		reader.Read(back.data(), static_cast<u32>(back.size()));
		u8 byte;
		// All 3000 bytes may be delivered before the checksum is looked at. Asking for one byte
		// more makes the reader go on to the trailer, where the damage shows.
		if (reader.status == 0)
			reader.ReadByte(byte);
		// A row status of 0 means that the body reads whole, after which the extra byte meets the
		// normal end.
		EXPECT_EQ(reader.status, c.status == 0 ? CStream::eStatusEnd : c.status);
		if (c.status == 0)
		{
			EXPECT_EQ(back, body);
		}
	}
}
} // namespace
