/** @file
 * `CContainerEquipment` (class id 0x402): the load arm of the container transporter.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * The load arm of the container transporter: carries one container in attachment place 0 and plays the arm's two
 * frame ranges, moving empty and moving loaded. The transporter decides when to lower, grab, raise and drop. Game
 * thread under the world semaphore.
 */
class CContainerEquipment : public CAttachedObject
{
public:
	/** Definition words (our layout of the container equipment record). */
	enum : i32
	{
		eWordEmptyFirst = 19,
		eWordEmptyLast = 20,
		eWordLoadedFirst = 21,
		eWordLoadedLast = 22,
	};

	/** Change flag of a lowering arm. */
	static constexpr u8 eChangeLowering = 0x01;

	/** Node of the class registry (class id 0x402). */
	static CClassRegistration classRegistration;

	CContainerEquipment() = default;

	/** 0x402. */
	u32 GetTypeId() const override { return 0x402; }
	/** The part record, then frames left (the container is the part record's attachment 0). */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** 1 when attachment place 0 holds a container. */
	i32 HasContainer() override { return attachments[0] ? 1 : 0; }

	/** The empty range forward from its first frame; sets the lowering flag. */
	void LowerEmpty();
	/** The loaded range forward from its first frame (the raise with the load). */
	void SetFrameRange1();
	/** The loaded range backward from its last frame; sets the lowering flag. */
	void LowerLoaded();
	/** The empty range backward from its last frame (the raise without the load). */
	void SetFrameRange2();
	/** One frame forward: 0 when the range has ended, else 1. */
	i32 StepForward() { return Step(1); }
	/** One frame backward: 0 when the range has ended, else 1. */
	i32 StepBackward() { return Step(-1); }
	/** Faces @p container along the arm (its direction 0) and puts it in place 0; 0 when the place is taken. */
	i32 PutContainer(CWorldObject* container);
	/** The container, counted for the caller, taken out of place 0; null when there is none. */
	CWorldObject* TakeContainer();

	i32 framesLeft = 0; ///< frames of the current arm movement still to play

private:
	/** Starts a range from @p from with the count of frames between @p first and @p last. */
	void StartRange(i32 from, i32 first, i32 last, bool lowering);
	i32 Step(i32 delta);
	i32 Word(i32 index) const;
};
