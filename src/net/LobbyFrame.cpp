/*
 * Builds and parses the hand-shake messages of the lobby. A body is written as little-endian
 * words, length-prefixed texts and raw bytes, then compressed and put behind a length word. A
 * parser opens the frame and reads the fields back in the same order, so a Build function and its
 * Parse partner must change together. CLobbyFrameReader gathers such a frame from the pieces
 * received. Failure shows as an empty frame when building and as false when parsing.
 */
#include "net/LobbyFrame.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"

#include <cstring>

namespace
{
// Low byte first on every machine: 0x12345678 goes out as 78 56 34 12.
void PutWord(std::vector<u8>& out, u32 value)
{
	for (int i = 0; i < 4; ++i)
	{
		out.push_back(static_cast<u8>(value >> (8 * i)));
	}
}

u32 GetWord(const u8* bytes)
{
	return static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
		   static_cast<u32>(bytes[3]) << 24;
}
} // namespace

std::vector<u8> BuildLobbyFrame(const std::vector<u8>& body)
{
	u8* compressed = nullptr;
	u32 compressedSize = 0;
	std::vector<u8> frame;
	{
		CMemoryStream stream(&compressed, &compressedSize, CStream::eModeWrite | CStream::eModeZlibLevel6);
		stream.Write(body.data(), static_cast<u32>(body.size()));
		if (stream.Close() && stream.status == 0 && compressedSize + 4 <= LobbyFrameMaximum)
		{
			// The length counts its own four bytes: 100 compressed bytes give 104.
			PutWord(frame, compressedSize + 4);
			frame.insert(frame.end(), compressed, compressed + compressedSize);
		}
	}
	// Freed only after the inner block has destroyed the stream that filled the buffer.
	FreeMemory(compressed);
	return frame;
}

CLobbyBodyWriter& CLobbyBodyWriter::Word(u32 value)
{
	PutWord(body, value);
	return *this;
}

CLobbyBodyWriter& CLobbyBodyWriter::Text(const std::string& text)
{
	Word(static_cast<u32>(text.size()));
	return Bytes(text.data(), static_cast<u32>(text.size()));
}

CLobbyBodyWriter& CLobbyBodyWriter::Bytes(const void* data, u32 size)
{
	const u8* bytes = static_cast<const u8*>(data);
	body.insert(body.end(), bytes, bytes + size);
	return *this;
}

struct CLobbyBodyReader::SStream
{
	CMemoryStream memory;
};

bool CLobbyBodyReader::Open(const u8* frame, u32 frameSize)
{
	// A reader opens one frame only. The size tests come before GetWord, which reads four bytes
	// unchecked.
	if (stream || frameSize < LobbyFrameMinimum || frameSize > LobbyFrameMaximum || GetWord(frame) != frameSize)
	{
		return false;
	}
	// The stream reads from a buffer it is told it may own; it only reads here, and the pointer is never freed by it.
	data = const_cast<u8*>(frame + 4);
	size = frameSize - 4;
	stream = new SStream;
	return stream->memory.Open(&data, &size, CStream::eModeRead | CStream::eModeZlibLevel6, static_cast<i32>(size)) !=
		   0;
}

CLobbyBodyReader::~CLobbyBodyReader()
{
	delete stream;
}

bool CLobbyBodyReader::Bytes(void* out, u32 count)
{
	if (!stream || stream->memory.status != 0)
	{
		return false;
	}
	if (count == 0)
	{
		return true;
	}
	stream->memory.Read(out, count);
	return stream->memory.status == 0;
}

bool CLobbyBodyReader::Word(u32& value)
{
	u8 bytes[4];
	if (!Bytes(bytes, 4))
	{
		return false;
	}
	value = GetWord(bytes);
	return true;
}

bool CLobbyBodyReader::Text(std::string& text, u32 keep)
{
	u32 length = 0;
	// The length comes from the other side, so it is limited before that much memory is taken.
	if (!Word(length) || length > LobbyBodyTextMaximum)
	{
		return false;
	}
	text.assign(length, '\0');
	if (!Bytes(text.data(), length))
	{
		return false;
	}
	// The whole text is read before it is cut, so the next field starts at the right byte: of 300
	// bytes with 259 to keep, all 300 are consumed.
	if (text.size() > keep)
	{
		text.resize(keep);
	}
	return true;
}

std::vector<u8> BuildLobbyHelloReply(const SLobbyHelloReply& reply)
{
	CLobbyBodyWriter body;
	body.Word(reply.status).Word(reply.address).Text(reply.text);
	return BuildLobbyFrame(body.body);
}

bool ParseLobbyHelloReply(const u8* frame, u32 size, SLobbyHelloReply& reply)
{
	CLobbyBodyReader body;
	// The order of the terms is the field order, and the status must be read before it picks the
	// limit for the text.
	return body.Open(frame, size) && body.Word(reply.status) && body.Word(reply.address) &&
		   body.Text(reply.text, reply.status == 0 ? LobbyBodyTextMaximum : LobbyReplyTextMaximum);
}

std::vector<u8> BuildLobbyHello(const u8 programGuid[16])
{
	CLobbyBodyWriter body;
	body.Bytes(programGuid, 16).Word(0).Word(0).Word(0);
	return BuildLobbyFrame(body.body);
}

bool ParseLobbyHello(const u8* frame, u32 size, u8 programGuid[16])
{
	CLobbyBodyReader body;
	u32 words[3];
	return body.Open(frame, size) && body.Bytes(programGuid, 16) && body.Word(words[0]) && body.Word(words[1]) &&
		   body.Word(words[2]);
}

std::vector<u8> BuildLobbyLogin(const SLobbyLogin& login)
{
	CLobbyBodyWriter body;
	body.Text(login.name).Text(login.password).Word(login.newAccount ? LobbyNewAccount : 0);
	if (login.newAccount)
	{
		// The location goes twice: the form has room for three texts and the log-on screen has two of them.
		body.Text(login.email).Text(login.location).Text(login.location);
		body.Bytes(&login.age, 1).Bytes(&login.gender, 1).Text(login.description);
	}
	return BuildLobbyFrame(body.body);
}

bool ParseLobbyLogin(const u8* frame, u32 size, SLobbyLogin& login)
{
	CLobbyBodyReader body;
	u32 flag = 0;
	if (!body.Open(frame, size) || !body.Text(login.name) || !body.Text(login.password) || !body.Word(flag))
	{
		return false;
	}
	login.newAccount = flag == LobbyNewAccount;
	if (!login.newAccount)
	{
		return true;
	}
	// Takes the second copy of the location, which is not used.
	std::string again;
	return body.Text(login.email) && body.Text(login.location) && body.Text(again) && body.Bytes(&login.age, 1) &&
		   body.Bytes(&login.gender, 1) && body.Text(login.description);
}

std::vector<u8> BuildLobbyLoginReply(const SLobbyLoginReply& reply)
{
	CLobbyBodyWriter body;
	body.Word(reply.status);
	if (reply.status != 0)
	{
		body.Text(reply.text);
	}
	if (reply.status == 1)
	{
		for (const std::string& name : reply.similar)
		{
			body.Text(name);
		}
		// Ends the list, so a name in it must not be empty.
		body.Word(0);
	}
	return BuildLobbyFrame(body.body);
}

bool ParseLobbyLoginReply(const u8* frame, u32 size, SLobbyLoginReply& reply)
{
	CLobbyBodyReader body;
	if (!body.Open(frame, size) || !body.Word(reply.status))
	{
		return false;
	}
	if (reply.status != 0 && !body.Text(reply.text, LobbyReplyTextMaximum))
	{
		return false;
	}
	if (reply.status != 1)
	{
		return true;
	}
	// Names until a count word of 0; an empty name is that count word.
	for (;;)
	{
		std::string name;
		if (!body.Text(name))
		{
			return false;
		}
		if (name.empty())
		{
			return true;
		}
		// Tested only when another name has arrived, so a list of exactly the maximum still
		// passes.
		if (reply.similar.size() >= LobbySimilarNamesMaximum)
		{
			return false;
		}
		reply.similar.push_back(std::move(name));
	}
}

// Takes bytes until one frame, length word included, is complete and reports in used how many it
// took; bytes beyond that stay with the caller. Reset must come before the next frame, or the
// finished one is reported again.
CLobbyFrameReader::EResult CLobbyFrameReader::Add(const u8* bytes, u32 size, u32& used)
{
	used = 0;
	while (used < size)
	{
		// The expected size stays 0 until all four length bytes are in, even when they arrive in
		// separate calls.
		if (expected == 0)
		{
			frame.push_back(bytes[used++]);
			if (frame.size() < 4)
			{
				continue;
			}
			expected = GetWord(frame.data());
			if (expected < LobbyFrameMinimum || expected > LobbyFrameMaximum)
			{
				return eBadLength;
			}
			frame.reserve(expected);
			continue;
		}
		const u32 take = std::min<u32>(expected - static_cast<u32>(frame.size()), size - used);
		frame.insert(frame.end(), bytes + used, bytes + used + take);
		used += take;
		if (frame.size() == expected)
		{
			return eFrame;
		}
	}
	return expected != 0 && frame.size() == expected ? eFrame : eNeedMore;
}

void CLobbyFrameReader::Reset()
{
	frame.clear();
	expected = 0;
}

u32 CLobbyFrameReader::Missing() const
{
	// After 2 length bytes 2 are missing; after the length word of a 30-byte frame, 26.
	return expected == 0 ? 4 - static_cast<u32>(frame.size()) : expected - static_cast<u32>(frame.size());
}
