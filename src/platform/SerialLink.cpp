/*
 * Carries payloads over a terminal line as checked frames, using termios for setup and poll for
 * waiting. Open and OpenDevice lead into OpenDescriptor, which applies the settings and creates
 * the link. Send encodes a frame, appends it to the outgoing queue and writes what the line
 * accepts. Service is the pump: it waits, flushes the queue, then feeds arriving bytes to the
 * frame reader. Receive reads nothing itself, so it finds only frames whose bytes an earlier
 * Service call brought in. An I/O error sets a failed flag that stays set, yet frames already
 * buffered can still be received.
 */
#include "platform/SerialLink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <zlib.h>

namespace
{
constexpr u8 FrameMarker[2] = {'O', 'L'};
/** Marker, length and its check byte. */
constexpr size_t FrameHeaderBytes = 5;
constexpr size_t FrameCrcBytes = 4;
/** The reader's consumed bytes are dropped from its buffer once they are this many. */
constexpr size_t ReaderCompactBytes = 4096;

// Empty selects the built-in names. It is shared by the whole process without a lock, so it must
// not change while another thread resolves a port.
std::string DevicePattern;

// XOR of both length bytes with a constant, so a run of zero bytes is not a valid length. Length
// 300 is 0x2C, 0x01: 0x2C ^ 0x01 ^ 0x5A = 0x77.
u8 LengthCheck(u8 low, u8 high)
{
	return static_cast<u8>(low ^ high ^ 0x5A);
}

u32 FrameCrc(const u8* lengthAndPayload, size_t size)
{
	return static_cast<u32>(crc32(crc32(0L, Z_NULL, 0), lengthAndPayload, static_cast<uInt>(size)));
}

struct SBaud
{
	u32 rate;
	speed_t speed;
};
constexpr SBaud BaudTable[] = {
	{50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
	{200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
	{2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
	{57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
	{576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
	{2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Matches exactly, without rounding to a near rate: 14400 is not in the table and gives null.
const SBaud* FindBaud(u32 rate)
{
	for (const SBaud& baud : BaudTable)
	{
		if (baud.rate == rate)
		{
			return &baud;
		}
	}
	return nullptr;
}

// Starts from the terminal's current mode, because ApplySerialSettings changes selected fields and
// leaves the others as they were.
bool Configure(int fd, const SSerialSettings& settings)
{
	termios mode = {};
	return tcgetattr(fd, &mode) == 0 && ApplySerialSettings(settings, mode) && tcsetattr(fd, TCSANOW, &mode) == 0;
}
} // namespace

bool ApplySerialSettings(const SSerialSettings& settings, termios& mode)
{
	const SBaud* baud = FindBaud(settings.baudRate);
	if (baud == nullptr || settings.stopBits > SerialTwoStopBits || settings.parity > SerialSpaceParity ||
		settings.flowControl > SerialRtsDtrFlow)
	{
		return false;
	}
	// Must come before the choices below: it clears PARENB and IXON, and would undo parity and
	// XON/XOFF if it ran later.
	cfmakeraw(&mode);
	mode.c_cflag |= CLOCAL | CREAD;
	// Flags left by an earlier user of the terminal are cleared, since the code below only ever
	// adds bits.
	mode.c_cflag &= ~(CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
	mode.c_iflag &= ~(IXON | IXOFF | IXANY);
	if (settings.stopBits != SerialOneStopBit)
	{
		mode.c_cflag |= CSTOPB;
	}
	switch (settings.parity)
	{
	case SerialOddParity:
		mode.c_cflag |= PARENB | PARODD;
		break;
	case SerialEvenParity:
		mode.c_cflag |= PARENB;
		break;
	// With CMSPAR the parity bit is constant: PARODD makes it 1 (mark), its absence makes it 0
	// (space).
	case SerialMarkParity:
		mode.c_cflag |= PARENB | CMSPAR | PARODD;
		break;
	case SerialSpaceParity:
		mode.c_cflag |= PARENB | CMSPAR;
		break;
	default:
		break;
	}
	if (settings.flowControl == SerialXonXoffFlow)
	{
		mode.c_iflag |= IXON | IXOFF;
	}
	else if (settings.flowControl != SerialNoFlow)
	{
		mode.c_cflag |= CRTSCTS;
	}
	// With both at 0 a read that finds nothing returns 0 at once, which ReadAvailable takes as the
	// end of the data, not as a failure.
	mode.c_cc[VMIN] = 0;
	mode.c_cc[VTIME] = 0;
	return cfsetispeed(&mode, baud->speed) == 0 && cfsetospeed(&mode, baud->speed) == 0;
}

namespace
{
// A terminal that is a port: the kernel lists the legacy UARTs whether they are fitted or not, and those that are
// not answer a port type of "unknown". Terminals without that query (pseudo-terminals, adapters) count.
bool IsPortDevice(int fd)
{
	termios mode = {};
	if (isatty(fd) == 0 || tcgetattr(fd, &mode) != 0)
	{
		return false;
	}
	serial_struct info = {};
	return ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
}
} // namespace

bool IsSerialBaudRate(u32 baudRate)
{
	return FindBaud(baudRate) != nullptr;
}

// The default names count from 0, but a pattern gets the port number itself: port 1 is
// "/dev/ttyS0", or "/tmp/com1" with the pattern "/tmp/com%u".
std::string SerialDevicePath(u32 port)
{
	if (port < 1 || port > SerialPortCount)
	{
		return std::string();
	}
	char path[512];
	if (DevicePattern.empty())
	{
		std::snprintf(path, sizeof(path), "/dev/ttyS%u", port - 1);
	}
	else
	{
		std::snprintf(path, sizeof(path), DevicePattern.c_str(), port);
	}
	return path;
}

void SetSerialDevicePattern(const char* pattern)
{
	// Only a pattern with exactly one conversion, %u, is taken: it is handed to snprintf with one number.
	DevicePattern.clear();
	if (pattern == nullptr)
	{
		return;
	}
	const char* conversion = std::strchr(pattern, '%');
	// "%02u" and "%%" fail the test for 'u'. A refused pattern leaves the string cleared, so the
	// default names apply, as for null.
	if (conversion != nullptr && conversion[1] == 'u' && std::strchr(conversion + 2, '%') == nullptr)
	{
		DevicePattern = pattern;
	}
}

std::vector<u32> ListSerialPorts()
{
	std::vector<u32> ports;
	for (u32 port = 1; port <= SerialPortCount; ++port)
	{
		const std::string path = SerialDevicePath(port);
		// O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
		// becoming the controlling terminal. A port held in exclusive mode can refuse this open
		// and is then not listed.
		const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
		{
			continue;
		}
		if (IsPortDevice(fd))
		{
			ports.push_back(port);
		}
		close(fd);
	}
	return ports;
}

// An empty result can only mean refusal, because a frame without payload still has 5 + 4 = 9
// bytes. Null data is accepted when the size is 0.
std::vector<u8> EncodeSerialFrame(const void* data, u32 size)
{
	if (size > MaxSerialFrame || (data == nullptr && size != 0))
	{
		return {};
	}
	std::vector<u8> frame(FrameHeaderBytes + size + FrameCrcBytes);
	frame[0] = FrameMarker[0];
	frame[1] = FrameMarker[1];
	frame[2] = static_cast<u8>(size);
	frame[3] = static_cast<u8>(size >> 8);
	frame[4] = LengthCheck(frame[2], frame[3]);
	if (size != 0)
	{
		std::memcpy(frame.data() + FrameHeaderBytes, data, size);
	}
	// The CRC covers the length (without its check byte) and the payload.
	std::vector<u8> covered(frame.begin() + 2, frame.begin() + 4);
	covered.insert(covered.end(), frame.begin() + FrameHeaderBytes, frame.begin() + FrameHeaderBytes + size);
	const u32 crc = FrameCrc(covered.data(), covered.size());
	// Low byte first, the order in which Pop puts the value together again.
	for (size_t k = 0; k < FrameCrcBytes; ++k)
	{
		frame[FrameHeaderBytes + size + k] = static_cast<u8>(crc >> (8 * k));
	}
	return frame;
}

void CSerialFrameReader::Push(const u8* bytes, size_t size)
{
	if (bytes != nullptr && size != 0)
	{
		buffer.insert(buffer.end(), bytes, bytes + size);
	}
}

// Called for every skip, but counts only the first one after a good frame; Pop clears the flag
// when a frame passes its CRC.
void CSerialFrameReader::Drop()
{
	// The bytes skipped while looking for the next good frame belong to one damaged stretch of the line.
	if (!resyncing)
	{
		++dropped;
		resyncing = true;
	}
}

// Moves the cursor `start` through the buffer. Each pass stops for lack of bytes, skips damaged
// bytes and tries again, or delivers one frame; the payload is left alone unless a frame is found.
bool CSerialFrameReader::Pop(std::vector<u8>& payload)
{
	bool found = false;
	for (;;)
	{
		const size_t available = buffer.size() - start;
		if (available < 2)
		{
			break;
		}
		const u8* at = buffer.data() + start;
		if (at[0] != FrameMarker[0] || at[1] != FrameMarker[1])
		{
			// Stray bytes up to the next possible marker are one drop.
			size_t next = start + 1;
			// Looks for the first marker byte only, as the second may not have arrived yet. In
			// "xxO" the cursor moves from 0 to 2 and the 'O' is kept.
			while (next < buffer.size() && buffer[next] != FrameMarker[0])
			{
				++next;
			}
			start = next;
			Drop();
			continue;
		}
		if (available < FrameHeaderBytes)
		{
			break;
		}
		if (at[4] != LengthCheck(at[2], at[3]))
		{
			// Moves on by one byte, not by the claimed length, so that a good frame beginning
			// inside the damaged one is still found.
			start += 1;
			Drop();
			continue;
		}
		const size_t size = static_cast<size_t>(at[2]) | (static_cast<size_t>(at[3]) << 8);
		// Nothing is consumed while the frame is incomplete; the next Pop checks the same header
		// again. A 3-byte payload needs 12 bytes here.
		if (available < FrameHeaderBytes + size + FrameCrcBytes)
		{
			break;
		}
		std::vector<u8> covered(at + 2, at + 4);
		covered.insert(covered.end(), at + FrameHeaderBytes, at + FrameHeaderBytes + size);
		u32 stored = 0;
		for (size_t k = 0; k < FrameCrcBytes; ++k)
		{
			stored |= static_cast<u32>(at[FrameHeaderBytes + size + k]) << (8 * k);
		}
		if (stored != FrameCrc(covered.data(), covered.size()))
		{
			start += 1;
			Drop();
			continue;
		}
		payload.assign(at + FrameHeaderBytes, at + FrameHeaderBytes + size);
		resyncing = false;
		start += FrameHeaderBytes + size + FrameCrcBytes;
		found = true;
		break;
	}
	// Erasing moves the remaining bytes to the front, so it waits until 4096 are consumed, or
	// until none remain and there is nothing to move. The payload was copied out before this,
	// since erasing invalidates `at`.
	if (start >= ReaderCompactBytes || start == buffer.size())
	{
		buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
		start = 0;
	}
	return found;
}

std::unique_ptr<CSerialLink> CSerialLink::Open(const SSerialSettings& settings)
{
	const std::string path = SerialDevicePath(settings.port);
	return path.empty() ? nullptr : OpenDevice(path.c_str(), settings);
}

std::unique_ptr<CSerialLink> CSerialLink::OpenDevice(const char* path, const SSerialSettings& settings)
{
	if (path == nullptr || path[0] == 0)
	{
		return nullptr;
	}
	const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
	{
		return nullptr;
	}
	// The port is not shared: a second open of the same device fails while this one holds it (the exclusive mode
	// keeps other programs out, the lock also those that the exclusive mode lets through).
	if (!IsPortDevice(fd) || ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
	{
		close(fd);
		return nullptr;
	}
	// Ownership passes here: OpenDescriptor closes the descriptor if it fails, so closing it again
	// would be wrong.
	return OpenDescriptor(fd, settings);
}

std::unique_ptr<CSerialLink> CSerialLink::OpenDescriptor(int descriptor, const SSerialSettings& settings)
{
	if (descriptor < 0)
	{
		return nullptr;
	}
	const int flags = fcntl(descriptor, F_GETFL);
	if (isatty(descriptor) == 0 || flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0 ||
		!Configure(descriptor, settings))
	{
		close(descriptor);
		return nullptr;
	}
	return std::unique_ptr<CSerialLink>(new CSerialLink(descriptor));
}

bool CSerialLink::OpenPair(const SSerialSettings& settings, std::unique_ptr<CSerialLink>& first,
						   std::unique_ptr<CSerialLink>& second)
{
	first.reset();
	second.reset();
	int master = -1;
	int slave = -1;
	if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
	{
		return false;
	}
	(void)fcntl(master, F_SETFD, FD_CLOEXEC);
	(void)fcntl(slave, F_SETFD, FD_CLOEXEC);
	// Each call takes over its own end even if the other fails; resetting both below then closes
	// whichever end did open.
	first = OpenDescriptor(master, settings);
	second = OpenDescriptor(slave, settings);
	if (!first || !second)
	{
		first.reset();
		second.reset();
		return false;
	}
	return true;
}

CSerialLink::~CSerialLink()
{
	// Exclusive mode belongs to the terminal, not to this descriptor, so it is lifted before
	// closing. Bytes still queued are discarded.
	if (descriptor >= 0)
	{
		(void)ioctl(descriptor, TIOCNXCL);
		close(descriptor);
	}
}

bool CSerialLink::Send(const void* data, u32 size)
{
	std::vector<u8> frame = EncodeSerialFrame(data, size);
	if (frame.empty() || failed)
	{
		return false;
	}
	outgoing.insert(outgoing.end(), frame.begin(), frame.end());
	// True means the frame is queued, not that it has left; a full line keeps the rest for later
	// Service calls.
	return Flush();
}

bool CSerialLink::Receive(std::vector<u8>& payload)
{
	return reader.Pop(payload);
}

// `written` marks how far the queue has gone out. If the line takes 8 of 12 bytes, the next call
// resumes at byte 8, so a frame is never restarted midway.
bool CSerialLink::Flush()
{
	while (!failed && written < outgoing.size())
	{
		const ssize_t n = write(descriptor, outgoing.data() + written, outgoing.size() - written);
		if (n > 0)
		{
			written += static_cast<size_t>(n);
			continue;
		}
		if (n < 0 && errno == EINTR)
		{
			continue;
		}
		if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
		{
			failed = true;
		}
		break;
	}
	// The queue and its cursor are reset together, and only once all is written, which keeps
	// Pending from underflowing.
	if (written == outgoing.size())
	{
		outgoing.clear();
		written = 0;
	}
	return !failed;
}

bool CSerialLink::ReadAvailable()
{
	u8 chunk[4096];
	while (!failed)
	{
		const ssize_t n = read(descriptor, chunk, sizeof(chunk));
		if (n > 0)
		{
			reader.Push(chunk, static_cast<size_t>(n));
			continue;
		}
		if (n < 0 && errno == EINTR)
		{
			continue;
		}
		// A hang-up (the other end closed) reads as an error on a terminal; nothing more to read is EAGAIN.
		if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
		{
			failed = true;
		}
		break;
	}
	return !failed;
}

bool CSerialLink::Service(u32 waitMs)
{
	if (failed)
	{
		return false;
	}
	// Writability is asked for only when bytes are queued; an idle line is normally writable, and
	// poll would return at once instead of waiting.
	pollfd wanted = {descriptor, static_cast<short>(POLLIN | (Pending() != 0 ? POLLOUT : 0)), 0};
	if (poll(&wanted, 1, static_cast<int>(waitMs)) < 0 && errno != EINTR)
	{
		failed = true;
		return false;
	}
	// Both run whatever poll reported, even after a timeout or a signal, because the descriptor
	// does not block.
	return Flush() && ReadAvailable();
}
