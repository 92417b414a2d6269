/** @file
 * Carrier links read from a save: a world object's carrier (the object it is mounted on or carried by) and a cell
 * marker's carrier (its map object) are not counted, so a link that the file alone asserts could outlive its target.
 * Such a link is accepted only when the carrier holds the object in the list that keeps it (its parts or cargo, its
 * cell markers): the holder clears the link when it lets the object go or dies, so an accepted link never dangles.
 *
 * A class that saves the objects it carries therefore answers them through GetPart or GetCargo (indices 0 to 3) and
 * opens a CHolderLoadScope for its Load (CActive does for its parts and cargo, CMapObject for its cell markers).
 *
 * A holder can be read before or after the objects it holds. When the carrier is already read, the claim is decided at
 * once; when the carrier's Load is still running (it is reading the very list that will hold the object), the claim
 * waits until that Load ends. A claim that fails sets status 2 on the stream and leaves the carrier null.
 *
 * Threading: loads run on one thread at a time (the world lock); the waiting claims are per thread.
 */
#pragma once

class CStream;
class CWorldObject;

/** How a carrier holds an object: true when @p carrier keeps @p carried in the list for its kind of link. */
typedef bool (*HoldsCarriedFunction)(CWorldObject& carrier, CWorldObject& carried);

/** True when @p carried is one of the parts or cargo of @p carrier (GetPart, GetCargo 0 to 3). */
bool HoldsAsPartOrCargo(CWorldObject& carrier, CWorldObject& carried);

/**
 * Open for the whole of a holder's Load (the outermost one, for a class whose Load calls its base's): claims on the
 * holder made meanwhile wait for it, and are settled when the scope ends. A scope opened again for a holder that
 * already has one does nothing.
 */
class CHolderLoadScope
{
public:
	CHolderLoadScope(CWorldObject& holder, CStream& stream);
	~CHolderLoadScope();
	CHolderLoadScope(const CHolderLoadScope&) = delete;
	CHolderLoadScope& operator=(const CHolderLoadScope&) = delete;

private:
	CWorldObject* holder; ///< null for a scope opened inside another of the same holder
	CStream& stream;
};

/**
 * Settles the carrier link @p claimed that @p object has just read from @p stream, where @p holds says how the carrier
 * must hold it. Null is accepted (no carrier). A carrier that holds the object is accepted at once; one whose Load is
 * open (CHolderLoadScope) decides when it ends; anything else is refused with status 2. An accepted carrier is stored
 * in the object's `carrier`, and with @p attach the object's attached bit is set (its clean-up detaches it from the
 * carrier); until then, and after a refusal, `carrier` is null.
 */
void AcceptLoadedCarrier(CStream& stream, CWorldObject& object, CWorldObject* claimed, HoldsCarriedFunction holds,
						 bool attach);
