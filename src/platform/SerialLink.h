/** @file
 * The serial link of the `net` layer: a null-modem cable between two machines, one terminal device at each end, set
 * up from the port settings the connection screen builds (COM port 1 to 4, baud rate, stop bits, parity, flow
 * control; the values of the classic COM-port address) over termios.
 *
 * The line carries frames: the marker bytes 'O' 'L', the payload's length (16 bits, little-endian), a check byte of
 * the length, the payload and a CRC-32 of length and payload. A cable drops and garbles bytes: the reader looks for
 * the marker, checks the length by its check byte (so that a garbled length does not hold the line up waiting for
 * bytes that never come) and the frame by its CRC, and drops whatever fails, starting again at the byte after the
 * marker, so a damaged frame costs that frame only.
 *
 * COM port n is the device "/dev/ttyS<n-1>" unless a test names others. Not locked: one thread at a time uses a link
 * (the network thread, under the network semaphore).
 */
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

/** COM ports offered: 1 to this. */
constexpr u32 SerialPortCount = 4;
/** Largest payload of one frame. */
constexpr u32 MaxSerialFrame = 0xFFFF;

/** Stop bits, parity and flow control as the port address gives them. */
constexpr u32 SerialOneStopBit = 0;
constexpr u32 SerialOne5StopBits = 1; ///< no such setting on Linux: two are sent
constexpr u32 SerialTwoStopBits = 2;
constexpr u32 SerialNoParity = 0;
constexpr u32 SerialOddParity = 1;
constexpr u32 SerialEvenParity = 2;
constexpr u32 SerialMarkParity = 3;
constexpr u32 SerialSpaceParity = 4;
constexpr u32 SerialNoFlow = 0;
constexpr u32 SerialXonXoffFlow = 1;
constexpr u32 SerialRtsFlow = 2;
constexpr u32 SerialDtrFlow = 3; ///< no such setting on Linux: hardware (RTS/CTS) flow control is used
constexpr u32 SerialRtsDtrFlow = 4;

/** A port's settings. */
struct SSerialSettings
{
	u32 port = 1;
	u32 baudRate = 57600;
	u32 stopBits = SerialOneStopBit;
	u32 parity = SerialNoParity;
	u32 flowControl = SerialNoFlow;
};

struct termios;

/**
 * Makes @p mode raw 8-bit bytes at the settings' baud rate, stop bits, parity and flow control (receiver on, modem
 * lines ignored, reads that return at once). False, with @p mode unspecified, for a baud rate without a terminal
 * setting or a value out of range.
 */
[[nodiscard]] bool ApplySerialSettings(const SSerialSettings& settings, termios& mode);

/** 1 when @p baudRate is a rate the terminal layer sets (the standard rates from 50 to 4,000,000). */
[[nodiscard]] bool IsSerialBaudRate(u32 baudRate);

/** The device of COM port @p port (1 to SerialPortCount); empty for other numbers. */
[[nodiscard]] std::string SerialDevicePath(u32 port);
/** Names the devices by a printf pattern with one %u for the port number; null restores "/dev/ttyS<n-1>". Tests. */
void SetSerialDevicePattern(const char* pattern);
/** The ports 1 to SerialPortCount whose device opens as a terminal, ascending. */
[[nodiscard]] std::vector<u32> ListSerialPorts();

/** One frame for the line: marker, length, @p size bytes of @p data and the CRC. Empty when @p size is too large. */
[[nodiscard]] std::vector<u8> EncodeSerialFrame(const void* data, u32 size);

/** Collects frames from the bytes of the line as they come, dropping what is damaged. */
class CSerialFrameReader
{
public:
	/** Takes @p size bytes from the line. */
	void Push(const u8* bytes, size_t size);
	/** The next whole, good frame's payload; false when none is complete yet. */
	bool Pop(std::vector<u8>& payload);
	/** Damaged stretches of the line dropped so far: each run of bytes between two good frames that holds none
	 * counts once. */
	[[nodiscard]] u32 Dropped() const { return dropped; }

private:
	void Drop();

	std::vector<u8> buffer;
	size_t start = 0;
	u32 dropped = 0;
	bool resyncing = false;
};

class CSerialLink
{
public:
	/** Opens COM port `settings.port` (exclusively) with the settings; null when it does not open or a setting is
	 * refused (a baud rate the terminal layer has no setting for). */
	static std::unique_ptr<CSerialLink> Open(const SSerialSettings& settings);
	/** Opens the terminal device @p path with the settings (port ignored); null as Open. */
	static std::unique_ptr<CSerialLink> OpenDevice(const char* path, const SSerialSettings& settings);
	/** Takes over the open terminal descriptor @p descriptor (closed with the link, also on failure). */
	static std::unique_ptr<CSerialLink> OpenDescriptor(int descriptor, const SSerialSettings& settings);
	/**
	 * A cable on this machine: the two ends of a new pseudo-terminal pair, each set up with @p settings, into
	 * @p first and @p second. False (both null) when no pair can be made.
	 */
	static bool OpenPair(const SSerialSettings& settings, std::unique_ptr<CSerialLink>& first,
						 std::unique_ptr<CSerialLink>& second);
	~CSerialLink();
	CSerialLink(const CSerialLink&) = delete;
	CSerialLink& operator=(const CSerialLink&) = delete;

	/** Queues one frame of @p size bytes and writes what the line takes now; false when too large or the line
	 * failed. */
	bool Send(const void* data, u32 size);
	/** The next frame received; false when none waits. */
	bool Receive(std::vector<u8>& payload);
	/** Writes what is queued and reads what arrived, waiting up to @p waitMs for the line. False once the line has
	 * failed (the device went away). */
	bool Service(u32 waitMs);
	/** Bytes queued and not yet written. */
	[[nodiscard]] size_t Pending() const { return outgoing.size() - written; }
	/** Damaged frames dropped so far. */
	[[nodiscard]] u32 Dropped() const { return reader.Dropped(); }
	/** The terminal descriptor. */
	[[nodiscard]] int Descriptor() const { return descriptor; }

private:
	explicit CSerialLink(int fd) : descriptor(fd) {}
	bool Flush();
	bool ReadAvailable();

	int descriptor = -1;
	bool failed = false;
	std::vector<u8> outgoing;
	size_t written = 0;
	CSerialFrameReader reader;
};
