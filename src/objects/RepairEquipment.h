/** @file
 * `CRepairEquipment` (class id 0x202): the tool of the repair vehicle.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

class CRecordIo;

/**
 * The tool of the repair vehicle: answers which kinds of work its definition allows, turns toward the object being
 * worked on and plays the frame ranges of its three tools (repair, also used for upgrading; conversion; repainting).
 * The vehicle decides what to do and when. Game thread under the world semaphore.
 */
class CRepairEquipment : public CAttachedObject
{
public:
	/** Definition words (our layout of the repair equipment record). */
	enum : i32
	{
		eWordCapabilities =
			19, ///< bit 0 repair units, 1 repair buildings, 2 convert units, 3 convert buildings, 4 repaint
		eWordWorkTimes = 20,   ///< four words: repair, conversion, repainting, upgrading
		eWordFrameRanges = 24, ///< nine (first, last) pairs, see the range indices
	};

	/** Indices of the frame ranges, in record order. */
	enum : i32
	{
		eRangeRepairStart,
		eRangeRepairWork,
		eRangeRepairEnd,
		eRangeConvertStart,
		eRangeConvertWork,
		eRangeConvertEnd,
		eRangeRepaintStart,
		eRangeRepaintWork,
		eRangeRepaintEnd,
	};

	/** `repairFlags` bit: the tool goes back to its rest direction. */
	static constexpr u8 eReturnRequested = 0x01;
	/** Change flag of a running animation. */
	static constexpr u8 eChangeAnimating = 0x10;

	/** Node of the class registry (class id 0x202). */
	static CClassRegistration classRegistration;

	CRepairEquipment() = default;

	/** 0x202. */
	u32 GetTypeId() const override { return 0x202; }
	/** The part record, then frames left, frame step and flags. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The part update (0 stops); then a requested return to rest steps back, and arrival clears the request. */
	i32 Update(i32 tickFlags) override;

	/** The capability bits: non-zero when the definition allows the work. */
	i32 CanRepairUnits() const { return Capability(0x01); }
	i32 CanRepairBuildings() const { return Capability(0x02); }
	i32 CanConvertUnits() const { return Capability(0x04); }
	i32 CanConvertBuildings() const { return Capability(0x08); }
	i32 CanRepaint() override { return Capability(0x10); }
	/** Work time @p index (0 repair, 1 conversion, 2 repainting, 3 upgrading) from the definition. */
	i32 GetWorkTime(i32 index) const;

	/** Clears the return request and turns one step toward absolute direction @p target; 1 when facing it. */
	i32 TurnTo(u8 target);
	/** 1 when the tool can face absolute direction @p target: always on a full circle, else when it lies more than
	 * 3 units inside the arc. */
	i32 CanFace(u8 target);
	/** The update turns the tool back to its rest direction. */
	void RequestReturnToRest() { repairFlags |= eReturnRequested; }

	void PlayRepairStart() { PlayForward(eRangeRepairStart); }
	void PlayRepairWork() { PlayForward(eRangeRepairWork); }
	void PlayConvertStart() { PlayForward(eRangeConvertStart); }
	void PlayConvertWork() { PlayForward(eRangeConvertWork); }
	void PlayRepaintStart() { PlayForward(eRangeRepaintStart); }
	void PlayRepaintWork() { PlayForward(eRangeRepaintWork); }
	/** The end ranges of repair, conversion and repainting: backward when the last frame is below the first. */
	void PlayAnimation1() { PlayEnd(eRangeRepairEnd); }
	void PlayAnimation2() { PlayEnd(eRangeConvertEnd); }
	void PlayAnimation3() { PlayEnd(eRangeRepaintEnd); }
	/** One frame of the running animation: 1 while it runs; 0 when it has ended (the animating flag is cleared). */
	i32 StepAnimation();

	i32 framesLeft = 0; ///< frames of the current animation still to play
	i8 frameStep = 1;   ///< +1 or -1
	u8 repairFlags = 0; ///< eReturnRequested

private:
	i32 Capability(i32 bit) const;
	/** First and last frame of range @p range. */
	void FrameRange(i32 range, i32& first, i32& last) const;
	/** Sets the frame to @p frame when the model has it. */
	void SetFrame(i32 frame);
	void PlayForward(i32 range);
	void PlayEnd(i32 range);
	void WalkRepairRecord(CRecordIo& io);
};
