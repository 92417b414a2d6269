/** @file
 * Buffered byte streams over a raw device, with an optional zlib layer, a text mode, and one sticky status word.
 *
 * Every reading and writing of the program's data goes through CStream. A concrete stream supplies the device
 * through three raw operations (RawRead, RawWrite, RawFlush); CStream adds a 512-byte buffer, the base offset
 * and length limit that let one stream cover a member inside a larger file, and, when the mode carries a
 * compression level, deflate on writing and inflate on reading.
 *
 * The status rule: every read and write first checks that the stream is open in that direction and that its
 * status is 0, and does nothing otherwise. Callers run a whole sequence of reads or writes and look at the status
 * once at the end. Numbers travel as their in-memory (little-endian) bytes.
 *
 * Threading: a stream belongs to one thread at a time; nothing locks.
 */
#pragma once

#include "base/Guid.h"
#include "base/Memory.h"
#include "platform/Types.h"

struct z_stream_s;

/**
 * Root of every stream: the mode bits and the status word, and a virtual Close.
 */
class CStreamBase : public CZeroedAlloc
{
public:
	/** Mode bits. Exactly one of read and write is set in an open stream; mode is 0 while closed. */
	enum : u32
	{
		eModeRead = 0x1,         ///< reading
		eModeWrite = 0x2,        ///< writing
		eModePositioned = 0x4,   ///< every raw call names its device position; Seek is allowed
		eModeOpenOrCreate = 0x8, ///< a file opened for writing keeps an existing file instead of replacing it
		eModePrivate = 0x10,     ///< a data file written is readable by its owner only (mode 0600)
		eModeText = 0x40,        ///< a file stream turns CR LF into LF on reading and LF into CR LF on writing
		eModeLevelMask = 0xF000, ///< zlib level (mode >> 12): 0 uncompressed, 1..9 deflate/inflate
		eModeLevelShift = 12,
		eModeZlibLevel6 = 6u << eModeLevelShift, ///< zlib level 6, the level of every compressed file of the program
	};

	/** Status values. Once non-zero, every later read and write does nothing. */
	enum : i32
	{
		eStatusGood = 0,
		eStatusEnd = 1,        ///< no more data: the device, the length limit or the zlib stream ended
		eStatusBadData = 2,    ///< wrong use (wrong direction, bad Seek, failed StartCompression) or bad data
		eStatusDeviceError = 4 ///< refused Init, failed open, failed raw read or write, corrupt compressed data
	};

	CStreamBase() = default;
	CStreamBase(const CStreamBase&) = delete;
	CStreamBase& operator=(const CStreamBase&) = delete;
	virtual ~CStreamBase() = default;

	/** Sets mode and status to 0 and answers 1. */
	virtual int Close();

	/** The mode bits above; 0 when the stream is closed. */
	u32 mode = 0;
	/** 0 good, 1 end of data, 2 wrong use or bad data, 4 device or format error. */
	i32 status = 0;
};

/**
 * The buffered stream. Closed after construction; an Open of a subclass (through Init) opens it in one direction,
 * and Close (or destruction) closes it so that it can be opened again.
 *
 * Reads, writes and the line readers answer the stream itself so that calls chain:
 * `stream.Read(&a, 4).Read(&b, 4); if (stream.status != 0) ...`.
 * A read that meets the end of data leaves the bytes it did not deliver unwritten in the caller's memory.
 *
 * Subclasses supply RawRead, RawWrite and RawFlush, and must call their own Close in their destructor: by the
 * time ~CStream runs, the raw operations are gone, so it only releases the buffers without a final flush.
 *
 * Cost: one 512-byte buffer per open stream, and in compressed mode a second 512-byte buffer and a zlib state;
 * a raw device call happens at most once per 512 bytes. A read of 512 bytes or more into an empty buffer goes
 * straight to the caller's memory: one raw call for uncompressed data, inflate into the caller's memory otherwise.
 */
class CStream : public CStreamBase
{
public:
	/** Size of the stream buffer and of the compressed work buffer. */
	static constexpr i32 eBufferSize = 512;

	/** ReadStatement option bits. */
	enum : u32
	{
		eCollapseSpace = 0x1, ///< runs of white space become one blank; leading and trailing blanks dropped
		eKeepQuoted = 0x2,    ///< text between double quotes is kept unchanged (quotes included)
		eLineComments = 0x4,  ///< two slashes start a comment up to the end of the line
		eBlockComments = 0x8, ///< slash-asterisk ... asterisk-slash; two slashes start a line comment anywhere
	};

	CStream() = default;
	~CStream() override;

	/**
	 * Sets the stream up; every Open calls it. Refuses (status 4, answers 0) when both or neither of read and write
	 * are set, when text and positioned are both set, when a write stream has a non-zero base offset, or when the
	 * stream is already open or its status is not 0. @p length is the number of bytes the stream may take from its
	 * device after @p baseOffset (-1: no limit); in compressed mode it counts compressed bytes.
	 */
	[[nodiscard]] int Init(u32 mode, i32 baseOffset, i32 length);

	/**
	 * Closes the stream: a good write stream is flushed (in compressed mode the zlib stream is finished), the zlib
	 * state and buffers are freed, mode and status become 0. Answers 1 when the stream was open and is still good
	 * after the final flush, else 0 (a read stream that has reached its end answers 0).
	 */
	int Close() override;

	/** Copies @p n bytes to @p destination, refilling as needed; status 1 when the data ends first. */
	CStream& Read(void* destination, u32 n);
	/** Reads one byte. */
	CStream& ReadByte(u8& byte);
	/** Appends @p n bytes, flushing the buffer whenever it is full. */
	CStream& Write(const void* source, u32 n);
	/** Appends one byte. */
	CStream& WriteByte(u8 byte);

	/**
	 * Reads one line up to @p delimiter (consumed, not stored) into @p destination, which must hold max + 1 bytes
	 * and is always zero-terminated. A line longer than @p max is cut; the rest stays for the next call. A last line
	 * without delimiter is a good line (status 0); the call after it answers an empty line with status 1.
	 * Nothing happens when @p max is 0.
	 */
	CStream& ReadLine(char* destination, u32 max, char delimiter);

	/**
	 * Reads one logical statement of a text file: up to the end of a line that holds something, with comments
	 * removed and white space collapsed as @p options ask (eCollapseSpace, eKeepQuoted, eLineComments,
	 * eBlockComments). @p destination must hold max + 1 bytes and is zero-terminated; @p lineCounter, when not
	 * null, is increased for every line feed read. A statement that ends with the data is good (status 0); the call
	 * after it finds the end (status 1).
	 */
	CStream& ReadStatement(char* destination, u32 max, u32 options, int* lineCounter);

	/**
	 * Moves the read position: @p origin 0 from the stream start, 1 from the current position, 2 from the length.
	 * Only in a read stream, and only in positioned mode except for the rewind Seek(0, 0). The target must lie in
	 * 0 .. length; otherwise status 2. Seek neither looks at nor clears the status. Answers the new position, or -1
	 * when refused. In compressed mode only the rewind is allowed.
	 */
	i32 Seek(i32 offset, int origin);

	/**
	 * In compressed mode ends the current zlib stream and starts the next one: a good write stream finishes its
	 * zlib stream first; a read stream continues with the zlib stream that follows on its device. Does nothing
	 * without compression. Failure: status 2.
	 */
	CStream& StartCompression();

	/**
	 * Writes the tagged data-file header at the start of a write stream (defined with the data-file header code,
	 * DataFileHeader.cpp). Answers the stream.
	 */
	CStream& WriteHeader(const GUID* guid, const char* name, u32 value, int startCompression);

	/**
	 * How many bytes can still be read, when that is known: for an open, uncompressed read stream with a length,
	 * the length minus the current stream position (an upper bound in text mode, where CR LF shrinks to LF).
	 * 0xFFFFFFFF when it is not known (no length, compressed, or not a read stream). Readers of stored lengths and
	 * counts use it to refuse sizes larger than the data before allocating.
	 */
	u32 Remaining() const;

	/** Device position of stream position 0 (0 for every write stream). */
	i32 GetBaseOffset() const { return baseOffset; }
	/** Bytes the stream may take from its device after the base offset, -1 for no limit. */
	i32 GetLength() const { return length; }
	/** Current stream position from the base offset (uncompressed bytes in compressed mode). */
	i32 GetPosition() const { return start + position; }
	/** 1 when a write stream has passed any byte on to its device or to zlib (a header can no longer go first). */
	int HasFlushed() const;

	/**
	 * Reads up to @p count bytes from the device at @p devicePosition (-1: where the device stands); sets @p count to
	 * the bytes read and answers 0 (read), 1 (nothing left) or 4 (device error).
	 */
	virtual int RawRead(void* destination, i32& count, i32 devicePosition) = 0;
	/** Writes @p count bytes at @p devicePosition (-1: where the device stands); sets @p count to the bytes written
	 * and answers 0 or 4. */
	virtual int RawWrite(const void* source, i32& count, i32 devicePosition) = 0;
	/** Pushes the device's own buffers out; answers 0 or 4. */
	virtual int RawFlush() = 0;

protected:
	/** Refills the read buffer; on return either position < end or status != 0. */
	void Refill();
	/**
	 * Inflates up to @p capacity bytes into @p destination, reading the device as needed; answers the bytes made,
	 * 0 only with the status set (end or error).
	 */
	i32 Inflate(u8* destination, i32 capacity);
	/** Writes the buffer out; @p flushMode is zlib's flush mode (0 while writing, Z_FINISH at the end). */
	void Flush(int flushMode);
	/** Frees the buffers and the zlib state without flushing. */
	void ReleaseBuffers();
	/** Status rule for reading: open for reading and good; a write stream gets status 2. */
	bool CanRead();
	/** Status rule for writing: open for writing and good; a read stream gets status 2. */
	bool CanWrite();
	/** Allocates and initialises the zlib record for the current direction; 0 on failure. */
	int StartZlib();
	/** Ends and frees the zlib record. */
	void EndZlib();
	/** Device position for the next raw read at @p streamOffset (uncompressed or compressed bytes). */
	i32 NextReadPosition(i32 streamOffset);

	u8* buffer = nullptr;            ///< the 512-byte stream buffer
	i32 bufferSize = 0;              ///< 512 while open
	i32 end = 0;                     ///< reading: valid bytes in the buffer; writing: the buffer size
	i32 position = 0;                ///< index of the next byte in the buffer
	i32 start = 0;                   ///< stream position of buffer byte 0, from the base offset
	i32 length = -1;                 ///< reading: device bytes allowed after the base offset; -1 no limit
	i32 baseOffset = 0;              ///< device position of stream position 0
	z_stream_s* zlibState = nullptr; ///< the zlib record (compressed mode only)
	u8* workBuffer = nullptr;        ///< 512 bytes of compressed data between device and zlib
	i32 compressedRead = 0;          ///< compressed bytes taken from the device so far (reading)
	bool rewound = false;            ///< the next refill names the device position of the stream start
};
