/** @file
 * `CAircraft` (class id 0x40101): the base of every flying object that is not a moving unit.
 */
#pragma once

#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"
#include "world/Position.h"

/**
 * An aircraft: flies straight lines in three movements (a descent to a target altitude, a climb straight up or forward
 * while rising, and a move to a new point), each driven one step per tick by the subclass's Update. It keeps bit 15
 * of the air-occupancy word (`AirLayerGrid`) of its current cell while it is on the cell grid, turns its rotor or
 * plays its unfolding animation, and saves its flight fields after the active object's record.
 *
 * No path search, no unit script; the subclasses keep their own states.
 */
class CAircraft : public CActive
{
public:
	/** Node of the class registry (class id 0x40101). */
	static CClassRegistration classRegistration;

	/** Definition words read by every aircraft. */
	enum : i32
	{
		eWordSpeed = 31,
		eWordFlightFlags = 32,
	};
	/** `flightFlags` bits. */
	enum : u8
	{
		eFlightRotor = 0x01,   ///< the model has a spinning rotor
		eFlightForward = 0x02, ///< climbs forward, and the model has an unfolding animation
		eFlightRamp = 0x04,    ///< (transporters) the model has a ramp
	};
	/** The highest flight altitude: just below the level bits, so an aircraft always flies in the surface level. */
	static constexpr i32 MaxAltitude = 7936;
	/** Bit of an air-occupancy word: an aircraft is over the cell. */
	static constexpr u16 AirOccupied = 0x8000;

	CAircraft() = default;

	/** 0x40101. */
	u32 GetTypeId() const override { return 0x40101; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The active object's set-up, then the flight flags from the definition; change flag 16. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Clears the air bit of the current cell when on the grid, then the active object's removal. */
	void RemoveFromMap(i32 mode) override;
	/** 1. */
	i32 IsFlying() override { return 1; }
	/** The active object's registration, then the air bit of the current cell when on the grid. */
	void RegisterId() override;
	/** An aircraft is never disabled: it takes 32767 points of damage that pass the shield instead. */
	void Disable() override;
	/** Moves to @p point with @p angles (heading, pitch, roll), carrying the air bit along when the cell changes. */
	virtual void MoveInAir(const CPosition& point, const u8 angles[3]);

	/** The rotor's angle, 256 steps per turn; the renderer turns the spinning part by it. */
	u8 GetSpinAngle() const { return spinAngle; }
	/** Puts the aircraft on the grid at @p point, sets its air bit, gives it its id and takes the definition's speed.
	 */
	void EnterAir(const CPosition& point, const u8 angles[3]);
	/** Stores the point and angles the current flight step aims at. */
	void SetFlightTarget(const CPosition& point, const u8 angles[3]);
	/** One step down towards the target altitude; 1 while still descending, 0 on arrival. */
	i32 DescendStep();
	/** Speed from the definition; target altitude 4096 higher, at most MaxAltitude. */
	void StartClimb();
	/** One climb step; 1 while climbing, 0 when the climb is over (forward climbs also at the level's edge). */
	i32 ClimbStep();
	/** The rotor or unfolding animation for @p phase: -1 descending, 1 climbing or flying, 0 on the ground. */
	void AnimateFlight(i32 phase);

	/** The model's frame count of animation @p track (0..3); 1 when it gives 0 or there is no model. */
	i32 TrackFrames(i32 track) const;
	/** The model's frame count of animation @p track as it stands (0 when it gives none). */
	i32 RawTrackFrames(i32 track) const;
	/** The current angles as the three-byte form MoveInAir takes. */
	void GetAngles(u8 out[3]) const;
	/** The definition's speed. */
	i32 DefinitionSpeed() const;
	/** Lowers the snow cover by 10, not below 0. */
	void LowerSnowCover() { snowCover = static_cast<u8>(snowCover > 10 ? snowCover - 10 : 0); }

	CPosition target;        ///< the point the current flight step aims at; z is the target altitude
	u8 targetAngles[3] = {}; ///< the orientation to take at the target, heading first
	i32 speed = 0;           ///< height (and map) units per flight step
	u8 flightFlags = 0;      ///< eFlight bits, from the definition
	u8 spinAngle = 0;        ///< rotor angle, wrapping

protected:
	/** Sets (@p on) or clears bit 15 of the air word of cell (@p x, @p y) of the grid. */
	static void SetAirBit(i32 x, i32 y, bool on);
	/** 1 while the object stands on the cell grid. */
	bool OnGrid() const { return (flags & eFlagOnGrid) != 0; }
	/** Moves straight to (x, y, @p z) with the current angles. */
	void MoveToAltitude(i32 z);
};

/** True for an object still set up on the map: attached to the world and standing on the cell grid (a dock's or a
 * link's building, a partner aircraft). False for null. */
inline bool IsSetUp(const CWorldObject* object)
{
	return object && (object->flags & CWorldObject::eFlagAttached) && (object->flags & CWorldObject::eFlagOnGrid);
}
