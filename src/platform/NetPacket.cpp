// The peers' wire form of session packets: little-endian fields, texts with a u16 length, byte strings with a u32
// length. The reader checks every length and count against the bytes it was given.

#include "platform/Net.h"

#include <cstring>

namespace
{
/** Longest text: names, passwords, chat lines and session names. */
constexpr size_t MaxNetText = 1024;
/** Longest byte string: player data and message bodies. */
constexpr size_t MaxNetPayload = 1 << 20;
/** Most players a packet may list. */
constexpr u32 MaxNetPlayers = 64;

// Builds a packet by appending and never fails. Its methods must keep the field order and widths
// of the CNetReader methods of the same names.
class CNetWriter
{
public:
	void U8(u8 value) { bytes.push_back(value); }
	void U16(u16 value)
	{
		// Low byte first: 0x1234 becomes 34 12.
		U8(static_cast<u8>(value));
		U8(static_cast<u8>(value >> 8));
	}
	void U32(u32 value)
	{
		U16(static_cast<u16>(value));
		U16(static_cast<u16>(value >> 16));
	}
	void Raw(const u8* data, size_t size) { bytes.insert(bytes.end(), data, data + size); }
	void Text(const std::string& text)
	{
		// Cut to the limit the reader enforces, so an overlong text arrives shortened instead of
		// making the whole packet invalid: 1500 bytes become 1024.
		const size_t size = std::min(text.size(), MaxNetText);
		U16(static_cast<u16>(size));
		Raw(reinterpret_cast<const u8*>(text.data()), size);
	}
	void Bytes(const std::vector<u8>& data)
	{
		const size_t size = std::min(data.size(), MaxNetPayload);
		U32(static_cast<u32>(size));
		Raw(data.data(), size);
	}
	// The host address and port are left out; they describe where an enumeration heard the
	// session.
	void Desc(const SNetSessionDesc& desc)
	{
		Raw(desc.instance, 16);
		Raw(desc.application, 16);
		Text(desc.name);
		U32(desc.maxPlayers);
		U32(desc.currentPlayers);
		U32(desc.user[0]);
		U32(desc.user[1]);
		U8(desc.passwordRequired ? 1 : 0);
	}
	std::vector<u8> bytes;
};

// Reads fields in order with a sticky error: once good is false, later reads give zero or empty
// values and consume nothing. A caller can therefore read a whole packet and check once at the
// end. The bytes are not copied and must outlive the reader.
class CNetReader
{
public:
	CNetReader(const u8* bytes, size_t size) : bytes(bytes), size(size) {}
	// Position never exceeds size, so the subtraction cannot wrap, whereas adding a large n to
	// position could.
	bool Has(size_t n) const { return good && size - position >= n; }
	u8 U8()
	{
		if (!Has(1))
		{
			good = false;
			return 0;
		}
		return bytes[position++];
	}
	u16 U16()
	{
		// Read in a statement of its own because the operands of | have no fixed order of
		// evaluation; the low byte must be taken first.
		const u16 low = U8();
		return static_cast<u16>(low | U8() << 8);
	}
	u32 U32()
	{
		const u32 low = U16();
		return low | static_cast<u32>(U16()) << 16;
	}
	void Raw(u8* out, size_t n)
	{
		// On failure the output keeps its old contents.
		if (!Has(n))
		{
			good = false;
			return;
		}
		std::memcpy(out, bytes + position, n);
		position += n;
	}
	std::string Text()
	{
		const size_t n = U16();
		if (n > MaxNetText || !Has(n))
		{
			good = false;
			return {};
		}
		std::string text(reinterpret_cast<const char*>(bytes + position), n);
		position += n;
		return text;
	}
	std::vector<u8> Bytes()
	{
		const size_t n = U32();
		// Checked before anything is allocated, so a claimed length of 0xFFFFFFFF costs no memory.
		if (n > MaxNetPayload || !Has(n))
		{
			good = false;
			return {};
		}
		std::vector<u8> data(bytes + position, bytes + position + n);
		position += n;
		return data;
	}
	void Desc(SNetSessionDesc& desc)
	{
		Raw(desc.instance, 16);
		Raw(desc.application, 16);
		desc.name = Text();
		desc.maxPlayers = U32();
		desc.currentPlayers = U32();
		desc.user[0] = U32();
		desc.user[1] = U32();
		desc.passwordRequired = U8();
	}
	bool AtEnd() const { return good && position == size; }

	bool good = true;

private:
	const u8* bytes;
	size_t size;
	size_t position = 0;
};

// Shared by the accept and add-player packets; the order must match ReadPlayer.
void WritePlayer(CNetWriter& out, const SNetPacket::SPlayer& player)
{
	out.U32(player.id);
	out.U32(player.flags);
	out.U32(player.address);
	out.U16(player.port);
	out.Text(player.name);
	out.Bytes(player.data);
}

SNetPacket::SPlayer ReadPlayer(CNetReader& in)
{
	SNetPacket::SPlayer player{};
	player.id = in.U32();
	player.flags = in.U32();
	player.address = in.U32();
	player.port = in.U16();
	player.name = in.Text();
	player.data = in.Bytes();
	return player;
}
} // namespace

// Writes the kind byte, then the fields of that kind in the order ParseNetPacket reads them. A
// change to one switch needs the same change in the other.
std::vector<u8> EncodeNetPacket(const SNetPacket& packet)
{
	CNetWriter out;
	out.U8(packet.kind);
	switch (packet.kind)
	{
	case ePacketJoin:
		out.Raw(packet.instance, 16);
		out.Text(packet.password);
		out.Text(packet.name);
		out.Text(packet.text);
		break;
	case ePacketAccept:
		out.U32(packet.id);
		// In an accept packet, this field carries the host's player id.
		out.U32(packet.to);
		out.Desc(packet.desc);
		out.Text(packet.password);
		out.U32(static_cast<u32>(packet.players.size()));
		for (const SNetPacket::SPlayer& player : packet.players)
		{
			WritePlayer(out, player);
		}
		break;
	case ePacketRefuse:
		out.U32(packet.reason);
		out.Text(packet.text);
		break;
	case ePacketAddPlayer:
		// An empty list still writes one zeroed player, so the packet keeps its full form.
		WritePlayer(out, packet.players.empty() ? SNetPacket::SPlayer{} : packet.players[0]);
		break;
	case ePacketRemovePlayer:
		out.U32(packet.id);
		break;
	case ePacketData:
		out.U32(packet.from);
		out.U32(packet.to);
		out.U32(packet.flags);
		out.U32(packet.messageId);
		out.Bytes(packet.payload);
		break;
	case ePacketAck:
		out.U32(packet.from);
		out.U32(packet.to);
		out.U32(packet.messageId);
		break;
	case ePacketPlayerData:
		out.U32(packet.id);
		out.Bytes(packet.payload);
		break;
	case ePacketDesc:
		out.Desc(packet.desc);
		break;
	case ePacketChat:
		out.U32(packet.from);
		out.U32(packet.to);
		out.Text(packet.text);
		break;
	case ePacketReconnect:
		out.Raw(packet.instance, 16);
		out.U32(packet.id);
		break;
	// A leave packet has no fields, so the kind byte is all of it.
	default:
		break;
	}
	// The buffer is a member, which a plain return would copy.
	return std::move(out.bytes);
}

// On false the packet may be partly filled, so its fields count only after true.
bool ParseNetPacket(const u8* bytes, size_t size, SNetPacket& packet)
{
	CNetReader in(bytes, size);
	// Clears what a reused packet held, since each kind sets only its own fields.
	packet = SNetPacket{};
	packet.kind = in.U8();
	switch (packet.kind)
	{
	case ePacketJoin:
		in.Raw(packet.instance, 16);
		packet.password = in.Text();
		packet.name = in.Text();
		packet.text = in.Text();
		break;
	case ePacketAccept:
	{
		packet.id = in.U32();
		packet.to = in.U32();
		in.Desc(packet.desc);
		packet.password = in.Text();
		const u32 count = in.U32();
		if (count > MaxNetPlayers)
		{
			return false;
		}
		// Stops at the first failed read: a count of 64 with no bytes behind it adds one empty
		// player, and the check at the end refuses the packet.
		for (u32 i = 0; i < count && in.good; ++i)
		{
			packet.players.push_back(ReadPlayer(in));
		}
		break;
	}
	case ePacketRefuse:
		packet.reason = in.U32();
		packet.text = in.Text();
		break;
	case ePacketAddPlayer:
		packet.players.push_back(ReadPlayer(in));
		break;
	case ePacketRemovePlayer:
		packet.id = in.U32();
		break;
	case ePacketData:
		packet.from = in.U32();
		packet.to = in.U32();
		packet.flags = in.U32();
		packet.messageId = in.U32();
		packet.payload = in.Bytes();
		break;
	case ePacketAck:
		packet.from = in.U32();
		packet.to = in.U32();
		packet.messageId = in.U32();
		break;
	case ePacketPlayerData:
		packet.id = in.U32();
		packet.payload = in.Bytes();
		break;
	case ePacketDesc:
		in.Desc(packet.desc);
		break;
	case ePacketChat:
		packet.from = in.U32();
		packet.to = in.U32();
		packet.text = in.Text();
		break;
	case ePacketReconnect:
		in.Raw(packet.instance, 16);
		packet.id = in.U32();
		break;
	case ePacketLeave:
		break;
	default:
		return false;
	}
	// Leftover bytes are refused as well as missing ones: a leave packet of one byte passes, one
	// of two bytes does not.
	return in.AtEnd();
}
