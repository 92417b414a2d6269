/** @file
 * The memory stream: a CStream over a growable buffer owned by its caller.
 */
#pragma once

#include "base/Stream.h"

/**
 * A stream over the caller's buffer (network messages, the multiplayer set-up, the lobby). The caller keeps a buffer
 * pointer and a size variable (the number of data bytes) and hands the stream their addresses.
 *
 * Reading takes the bytes 0 .. length. Writing appends at the caller's size; the buffer's capacity starts at the
 * given length, and a write that does not fit replaces the buffer by a larger one (grown by whole steps, enough for
 * the write) of zero-filled heap memory: the old buffer is freed with the standard library's free (FreeMemory) and the
 * new pointer stored in the caller's variable, so the caller's buffer must come from AllocZeroed or malloc, and the
 * caller frees the final buffer with FreeMemory. With step 0 the buffer has a fixed size and
 * a write past it fails with status 4. The caller's size variable always equals the data written.
 */
class CMemoryStream : public CStream
{
public:
	/** Default growth step, used for an empty buffer (null or size 0) given step 0. */
	static constexpr u32 eDefaultStep = 2048;

	CMemoryStream() = default;
	/** Constructs and opens at once; test mode and status afterwards. */
	CMemoryStream(u8** bufferAddress, u32* sizeAddress, u32 mode, i32 length = -1, u32 step = 0);
	~CMemoryStream() override;

	/**
	 * Opens the stream over the caller's buffer. @p length -1 means the caller's current size; a @p step of 0 with
	 * an empty buffer (null pointer or size 0) becomes eDefaultStep. A null @p bufferAddress or @p sizeAddress
	 * leaves the stream closed with status 4. Answers 1 when open, else 0.
	 */
	int Open(u8** bufferAddress, u32* sizeAddress, u32 mode, i32 length = -1, u32 step = 0);

	int RawRead(void* destination, i32& count, i32 devicePosition) override;
	int RawWrite(const void* source, i32& count, i32 devicePosition) override;
	/** Answers 0: memory has nothing to push out. */
	int RawFlush() override;

	/** Capacity of the buffer in a write stream. */
	u32 GetCapacity() const { return memoryPosition; }

protected:
	u8** bufferAddress = nullptr; ///< the caller's buffer pointer
	u32* sizeAddress = nullptr;   ///< the caller's size variable
	u32 memoryPosition = 0;       ///< reading: next byte to read; writing: capacity of the buffer
	u32 step = 0;                 ///< growth step in bytes; 0: fixed size
};
