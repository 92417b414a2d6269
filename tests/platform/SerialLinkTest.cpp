// The serial link on pseudo-terminal pairs: frames both ways, damaged bytes on the line dropped frame by frame, the
// port settings as the terminal holds them, and the ports offered.
#include "platform/SerialLink.h"

#include "base/TempFolder.h"
#include "platform/Net.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
/** A pseudo-terminal pair: the master end as one machine's link, the slave's device path as the other's port. */
struct CPtyPair
{
	CPtyPair()
	{
		char name[256] = {};
		if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
		{
			path = name;
		}
	}
	~CPtyPair()
	{
		if (slave >= 0)
			close(slave);
		if (master >= 0)
			close(master);
	}
	int master = -1;
	int slave = -1;
	std::string path;
};

/** Services both links until @p done holds or a second of tries has passed. */
template <class Done>
void ServiceUntil(CSerialLink& a, CSerialLink& b, Done done)
{
	for (int i = 0; i < 200 && !done(); ++i)
	{
		a.Service(5);
		b.Service(5);
	}
}

std::vector<u8> Bytes(size_t size, u8 seed)
{
	std::vector<u8> bytes(size);
	for (size_t i = 0; i < size; ++i)
		bytes[i] = static_cast<u8>(seed + i * 7);
	return bytes;
}
} // namespace

TEST(SerialLinkTest, FramesCrossTheLineBothWaysInOrder)
{
	CPtyPair pty;
	ASSERT_FALSE(pty.path.empty());
	SSerialSettings settings;
	auto near = CSerialLink::OpenDescriptor(pty.master, settings);
	pty.master = -1;
	auto far = CSerialLink::OpenDevice(pty.path.c_str(), settings);
	ASSERT_TRUE(near && far);
	EXPECT_EQ(CSerialLink::OpenDevice(pty.path.c_str(), settings), nullptr) << "the port is not shared";

	// Sizes around the edges, the largest frame, and one frame more than the terminal buffers at once.
	const std::vector<size_t> sizes = {0, 1, 4, 5, 255, 256, 4095, MaxSerialFrame, 3000};
	for (size_t i = 0; i < sizes.size(); ++i)
	{
		const std::vector<u8> out = Bytes(sizes[i], static_cast<u8>(i));
		ASSERT_TRUE(near->Send(out.data(), static_cast<u32>(out.size())));
		ASSERT_TRUE(far->Send(out.data(), static_cast<u32>(out.size())));
	}
	std::vector<std::vector<u8>> atFar;
	std::vector<std::vector<u8>> atNear;
	ServiceUntil(*near, *far,
				 [&]
				 {
					 std::vector<u8> frame;
					 while (far->Receive(frame))
						 atFar.push_back(frame);
					 while (near->Receive(frame))
						 atNear.push_back(frame);
					 return atFar.size() == sizes.size() && atNear.size() == sizes.size();
				 });
	ASSERT_EQ(atFar.size(), sizes.size());
	ASSERT_EQ(atNear.size(), sizes.size());
	for (size_t i = 0; i < sizes.size(); ++i)
	{
		EXPECT_EQ(atFar[i], Bytes(sizes[i], static_cast<u8>(i))) << i;
		EXPECT_EQ(atNear[i], Bytes(sizes[i], static_cast<u8>(i))) << i;
	}
	EXPECT_EQ(near->Pending(), 0u);
	EXPECT_EQ(far->Dropped() + near->Dropped(), 0u);
	const std::vector<u8> tooLarge(MaxSerialFrame + 1);
	EXPECT_FALSE(near->Send(tooLarge.data(), static_cast<u32>(tooLarge.size())));

	// The far end goes away: the near end's line fails.
	far.reset();
	close(pty.slave);
	pty.slave = -1;
	bool alive = true;
	for (int i = 0; i < 20 && alive; ++i)
		alive = near->Service(5);
	EXPECT_FALSE(alive);
	EXPECT_FALSE(near->Send("x", 1));
}

TEST(SerialLinkTest, DamagedBytesCostOnlyTheirFrame)
{
	const std::vector<u8> good = EncodeSerialFrame("turn 17", 7);
	std::vector<u8> badCrc = EncodeSerialFrame("turn 18", 7);
	badCrc[8] ^= 0x10;
	std::vector<u8> badLength = EncodeSerialFrame("turn 19", 7);
	badLength[3] = 0xFF; // a garbled length: its check byte no longer fits, the reader does not wait for 65,000 bytes
	std::vector<u8> cut = EncodeSerialFrame("turn 20", 7);
	cut.resize(6);
	const std::vector<u8> noise = {0x00, 'O', 0x13, 'L', 'O', 'O', 'L'};
	struct Row
	{
		const char* what;
		std::vector<std::vector<u8>> pieces;
		u32 dropped;
	};
	const Row rows[] = {
		{"noise before", {noise, good}, 1},
		{"a bad CRC", {badCrc, good}, 1},
		{"a garbled length", {badLength, good}, 1},
		{"a frame cut short", {cut, good}, 1},
		{"everything, good frames between", {good, noise, badCrc, good, badLength, cut, good}, 2},
	};
	for (const Row& row : rows)
	{
		std::vector<u8> line;
		size_t goods = 0;
		for (const std::vector<u8>& piece : row.pieces)
		{
			line.insert(line.end(), piece.begin(), piece.end());
			goods += piece == good ? 1 : 0;
		}
		// Byte by byte and all at once: the same frames.
		for (size_t step : {size_t{1}, line.size()})
		{
			CSerialFrameReader reader;
			std::vector<std::vector<u8>> frames;
			for (size_t at = 0; at < line.size(); at += step)
			{
				reader.Push(line.data() + at, std::min(step, line.size() - at));
				std::vector<u8> frame;
				while (reader.Pop(frame))
					frames.push_back(frame);
			}
			ASSERT_EQ(frames.size(), goods) << row.what << " step " << step;
			for (const std::vector<u8>& frame : frames)
				EXPECT_EQ(std::string(frame.begin(), frame.end()), "turn 17") << row.what;
			EXPECT_EQ(reader.Dropped(), row.dropped) << row.what << " step " << step;
		}
	}
}

TEST(SerialLinkTest, SettingsBecomeTheTerminalMode)
{
	struct Row
	{
		const char* what;
		SSerialSettings settings;
		bool taken;
		speed_t speed;
		tcflag_t cflagSet;
		tcflag_t cflagClear;
		tcflag_t iflagSet;
	};
	const Row rows[] = {
		{"57600 8N1",
		 {1, 57600, SerialOneStopBit, SerialNoParity, SerialNoFlow},
		 true,
		 B57600,
		 CS8 | CREAD | CLOCAL,
		 CSTOPB | PARENB | CRTSCTS,
		 0},
		{"odd parity, two stop bits",
		 {1, 19200, SerialTwoStopBits, SerialOddParity, SerialNoFlow},
		 true,
		 B19200,
		 CSTOPB | PARENB | PARODD,
		 CMSPAR,
		 0},
		{"even parity, one and a half stop bits sent as two",
		 {1, 9600, SerialOne5StopBits, SerialEvenParity, 0},
		 true,
		 B9600,
		 CSTOPB | PARENB,
		 PARODD | CMSPAR,
		 0},
		{"mark parity", {1, 4800, 0, SerialMarkParity, 0}, true, B4800, PARENB | CMSPAR | PARODD, CSTOPB, 0},
		{"space parity", {1, 115200, 0, SerialSpaceParity, 0}, true, B115200, PARENB | CMSPAR, PARODD, 0},
		{"XON/XOFF", {1, 2400, 0, 0, SerialXonXoffFlow}, true, B2400, 0, CRTSCTS, IXON | IXOFF},
		{"RTS/CTS", {1, 38400, 0, 0, SerialRtsFlow}, true, B38400, CRTSCTS, 0, 0},
		{"DTR flow as RTS/CTS", {1, 38400, 0, 0, SerialDtrFlow}, true, B38400, CRTSCTS, 0, 0},
		{"a rate without a terminal setting", {1, 14400, 0, 0, 0}, false, 0, 0, 0, 0},
		{"stop bits out of range", {1, 9600, 3, 0, 0}, false, 0, 0, 0, 0},
		{"parity out of range", {1, 9600, 0, 5, 0}, false, 0, 0, 0, 0},
		{"flow control out of range", {1, 9600, 0, 0, 5}, false, 0, 0, 0, 0},
	};
	for (const Row& row : rows)
	{
		// A mode full of what a terminal may have been left with: echo, lines, parity, flow control.
		termios mode = {};
		mode.c_lflag = ICANON | ECHO | ISIG;
		mode.c_cflag = CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CS7;
		mode.c_iflag = IXON | IXOFF | ICRNL;
		ASSERT_EQ(ApplySerialSettings(row.settings, mode), row.taken) << row.what;
		if (!row.taken)
			continue;
		EXPECT_EQ(cfgetospeed(&mode), row.speed) << row.what;
		EXPECT_EQ(cfgetispeed(&mode), row.speed) << row.what;
		EXPECT_EQ(mode.c_cflag & row.cflagSet, row.cflagSet) << row.what;
		EXPECT_EQ(mode.c_cflag & row.cflagClear, 0u) << row.what;
		EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << row.what;
		EXPECT_EQ(mode.c_iflag & (IXON | IXOFF), row.iflagSet) << row.what;
		EXPECT_EQ(mode.c_iflag & ICRNL, 0u) << row.what << ": bytes as they come";
		EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u) << row.what;
	}
	EXPECT_TRUE(IsSerialBaudRate(115200));
	EXPECT_FALSE(IsSerialBaudRate(256000));

	// On a terminal: the rate and the stop bits as it keeps them (a pseudo-terminal keeps no parity); a setting
	// that is refused leaves the port closed.
	CPtyPair pty;
	SSerialSettings settings{1, 19200, SerialTwoStopBits, SerialOddParity, SerialXonXoffFlow};
	auto link = CSerialLink::OpenDevice(pty.path.c_str(), settings);
	ASSERT_NE(link, nullptr);
	termios mode = {};
	ASSERT_EQ(tcgetattr(link->Descriptor(), &mode), 0);
	EXPECT_EQ(cfgetospeed(&mode), static_cast<speed_t>(B19200));
	EXPECT_EQ(mode.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
	EXPECT_EQ(mode.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
	link.reset();
	settings.baudRate = 14400;
	EXPECT_EQ(CSerialLink::OpenDevice(pty.path.c_str(), settings), nullptr);
}

TEST(SerialLinkTest, PortsThatOpenAsTerminalsAreOffered)
{
	CTempFolder folder;
	CPtyPair second;
	CPtyPair fourth;
	std::filesystem::create_symlink(second.path, folder.File("tty2"));
	std::filesystem::create_symlink(fourth.path, folder.File("tty4"));
	folder.Write("tty3", std::vector<u8>{'n', 'o'});
	SetSerialDevicePattern((folder.File("tty") + "%u").c_str());
	EXPECT_EQ(ListSerialPorts(), (std::vector<u32>{2, 4})) << "1 is missing, 3 is no terminal";
	EXPECT_EQ(SerialDevicePath(0), "");
	EXPECT_EQ(SerialDevicePath(5), "");
	SSerialSettings settings;
	settings.port = 4;
	EXPECT_NE(CSerialLink::Open(settings), nullptr);
	settings.port = 3;
	EXPECT_EQ(CSerialLink::Open(settings), nullptr);
	EXPECT_TRUE(ListNetConnections()[3].available);

	// A pattern that would read more numbers than it is given is not taken.
	SetSerialDevicePattern((folder.File("tty") + "%u%s").c_str());
	EXPECT_EQ(SerialDevicePath(2), "/dev/ttyS1");
	SetSerialDevicePattern(nullptr);
	EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
}
