// The sample unit scripts of the working vehicles: the builder, the miner and the container transporter. They stand
// under the default GUIDs that units of these classes made from designs fall back to, for human players (set 0) and
// computer players (set 1), and are hidden from the choice lists.
#include "databuilder/SampleData.h"

#include <string>

namespace
{
/**
 * The builder script. It answers move (7) and stop (5) as the sample unit script does, and build (28: cell, level,
 * direction and the building's definition): the builder takes the building job, drives to a cell beside the building
 * site, starts the work there (its command 25) and keeps the command until the work has ended; the site then raises
 * the building. A builder that cannot reach a work cell in eight tries waits 50 ticks and tries again: the job stays
 * its own until it is done or replaced (a computer player counts on its builder while the building is pending).
 *
 * The works along a line answer the commands trench (29), levelling (30), wall (31), wide and narrow bridge (33, 34)
 * and wide and narrow tunnel (35, 36), each with its two end cells: the builder takes the job kind, plans the cells
 * between the ends and works them one after the other, each from its work position (command 26), moving on to the
 * next cell when one is done. The command ends with the last cell, or at once when no cell of the line can be worked.
 * A line cell of a wall, trench or levelling that stays out of reach for eight tries is left out; a bridge or tunnel
 * waits for its cell as a building does.
 *
 * Variables (words): 0 state, 1 the 200 of a new block, 2 mode (0 idle, 1 moving, 2 driving to the site, 3 at
 * work), 3 tries to reach a work cell.
 */
SSampleUnitScript BuilderScript()
{
	SSampleUnitScript script;
	script.header = R"(
name "Sample builder script"
kind 0x1008                             ; builder, hidden from the choice lists
variables 32
state idle
function 28 build
function 29 trench row trenchRow
function 30 levelling row levellingRow
function 31 wall row wallRow
function 33 wideBridge row wideBridgeRow
function 34 narrowBridge row narrowBridgeRow
function 35 wideTunnel row wideTunnelRow
function 36 narrowTunnel row narrowTunnelRow
)";
	script.data = R"(
trenchName:       key "translateSampleTrench"
trenchText:       key "translateSampleTrenchDescription"
levellingName:    key "translateSampleLevelling"
levellingText:    key "translateSampleLevellingDescription"
wallName:         key "translateSampleWall"
wallText:         key "translateSampleWallDescription"
wideBridgeName:   key "translateSampleWideBridge"
wideBridgeText:   key "translateSampleWideBridgeDescription"
narrowBridgeName: key "translateSampleNarrowBridge"
narrowBridgeText: key "translateSampleNarrowBridgeDescription"
wideTunnelName:   key "translateSampleWideTunnel"
wideTunnelText:   key "translateSampleWideTunnelDescription"
narrowTunnelName: key "translateSampleNarrowTunnel"
narrowTunnelText: key "translateSampleNarrowTunnelDescription"
                  align 4
trenchRow:        word 0, 0, 0, 1, @trenchName, @trenchText
levellingRow:     word 0, 0, 0, 1, @levellingName, @levellingText
wallRow:          word 0, 0, 0, 1, @wallName, @wallText
wideBridgeRow:    word 0, 0, 0, 1, @wideBridgeName, @wideBridgeText
narrowBridgeRow:  word 0, 0, 0, 1, @narrowBridgeName, @narrowBridgeText
wideTunnelRow:    word 0, 0, 0, 1, @wideTunnelName, @wideTunnelText
narrowTunnelRow:  word 0, 0, 0, 1, @narrowTunnelName, @narrowTunnelText
)";
	script.code = R"(
idle:   0x1900 esi
        0x1600 esi, [esp+8]
        0x1600 ecx, [esi+8]             ; the mode
        0x307 ecx, 0
        0x1105 active
        0x1600 eax, 10                  ; nothing to do: sleep ten ticks
        0x1800 esi
        0x1B00 4
active: 0x1600 ecx, [esi-12]            ; a request still pending?
        0x1900 ecx
        host HasNoCommand
        0x307 eax, 0
        0x1104 busy
        0x1600 ecx, [esi+8]
        0x307 ecx, 3
        0x1104 working
        0x1600 ecx, [esi-12]            ; still on its way?
        0x1900 ecx
        host HasFlag1000
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi+8]
        0x307 ecx, 2
        0x1104 atSite
finish: 0x1600 dword [esi+8], 0         ; done: the queue moves on
        0x1900 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host DropCommandTarget
busy:   0x1600 eax, 1
        0x1800 esi
        0x1B00 4
atSite: 0x1600 ecx, [esi-12]            ; standing: beside the site?
        0x1900 ecx
        host CanBuildHere
        0x307 eax, 0
        0x1105 begin
        0x1600 ecx, [esi+12]            ; not yet: drive again, or give up
        0x300 ecx, 1
        0x1600 [esi+12], ecx
        0x307 ecx, 8
        0x110F giveUp
        0x1300 driveToSite
        0x1400 busy
begin:  0x1600 dword [esi+8], 3
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetBuildMode
        0x307 eax, 1
        0x1105 lineCell
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand25
        0x1400 busy
lineCell:
        0x1600 ecx, [esi-12]            ; a line job: work on its current cell
        0x1900 ecx
        host StartCommand26
        0x1400 busy
working:
        0x1600 ecx, [esi-12]            ; the work goes on until the site stands (or the job failed)
        0x1900 ecx
        host IsBuilding#1
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]            ; a line job goes on at its next cell
        0x1900 ecx
        host GetBuildMode
        0x307 eax, 1
        0x1106 finish                   ; the building (or no job): done
nextCell:
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host NextBuildPoint
        0x307 eax, 0
        0x1104 finish
        0x1600 dword [esi+8], 2
        0x1600 dword [esi+12], 0
        0x1300 driveToSite
        0x1400 busy
giveUp: 0x1600 dword [esi+12], 0         ; the way is blocked
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetBuildMode
        0x307 eax, 1                    ; a building, a bridge or a tunnel waits for its cell and tries again
        0x1104 wait
        0x307 eax, 5
        0x1103 wait
        0x1400 nextCell                 ; a wall, trench or levelling leaves the cell out
wait:   0x1600 eax, 50
        0x1800 esi
        0x1B00 4
driveToSite:                            ; esi: the variable block; to the work cell of the job
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetBuildPointX             ; chooses the work cell: first
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetBuildPointZ
        0x1800 ecx                      ; ecx: x
        0x1900 eax                      ; level
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetBuildPointY
        0x1800 ecx                      ; x
        0x1900 eax                      ; y
        0x1900 ecx                      ; x
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
        0x1B00
build:  0x1900 ebp                      ; the variable block; then x, y, level, direction, definition
        0x1600 ebp, esp
        0x1900 esi
        0x1600 esi, [ebp+8]
        0x1900 0                        ; no job but this one
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetBuildMode
        0x1600 ecx, [ebp+28]
        0x1900 ecx
        0x1600 ecx, [ebp+24]
        0x1900 ecx
        0x1600 ecx, [ebp+20]
        0x1900 ecx
        0x1600 ecx, [ebp+16]
        0x1900 ecx
        0x1600 ecx, [ebp+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetBuildingJob
        0x1600 ecx, [esi-12]            ; refused (outside the level, not a building of the side): done
        0x1900 ecx
        host GetBuildMode
        0x307 eax, 1
        0x1105 refused
        0x1600 dword [esi+8], 2
        0x1600 dword [esi+12], 0
        0x1300 driveToSite
        0x1600 eax, 1
        0x1400 leave
refused:
        0x1600 eax, 0
leave:  0x1800 esi
        0x1800 ebp
        0x1B00 24
trench: 0x1600 eax, 3                   ; the line works: eax the job kind; then as lineJob
        0x1400 lineJob
levelling:
        0x1600 eax, 4
        0x1400 lineJob
wall:   0x1600 eax, 2
        0x1400 lineJob
wideBridge:
        0x1600 eax, 5
        0x1400 lineJob
narrowBridge:
        0x1600 eax, 6
        0x1400 lineJob
wideTunnel:
        0x1600 eax, 7
        0x1400 lineJob
narrowTunnel:
        0x1600 eax, 8
lineJob:                                ; the variable block; then x0, y0, level0, x1, y1, level1
        0x1900 ebp
        0x1600 ebp, esp
        0x1900 esi
        0x1600 esi, [ebp+8]
        0x1900 eax                      ; a new job in place of the old one
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetBuildMode
        0x1600 ecx, [ebp+32]
        0x1900 ecx
        0x1600 ecx, [ebp+28]
        0x1900 ecx
        0x1600 ecx, [ebp+24]
        0x1900 ecx
        0x1600 ecx, [ebp+20]
        0x1900 ecx
        0x1600 ecx, [ebp+16]
        0x1900 ecx
        0x1600 ecx, [ebp+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host PlanBuildLine
        0x307 eax, 0
        0x1104 noLine
        0x1600 dword [esi+8], 2
        0x1600 dword [esi+12], 0
        0x1300 driveToSite
        0x1600 eax, 1
        0x1400 lineLeave
noLine: 0x1600 dword [esi+8], 0         ; no cell of the line can be worked: done
        0x1600 eax, 0
lineLeave:
        0x1800 esi
        0x1800 ebp
        0x1B00 28
)";
	return script;
}

/**
 * The builder script of a mission's own builder: the builder script that also answers the user point command 0
 * (kind 82: cell and level) by taking the job of the building @p definitionId there, facing the first direction, as
 * if a build order had named it.
 */
SSampleUnitScript MissionBuilderScript(i32 definitionId)
{
	SSampleUnitScript script = BuilderScript();
	script.header += "function 82 buildHere\n";
	script.code += R"(
buildHere:                              ; the variable block; then x, y, level: build the building there
        0x1900 )" + std::to_string(definitionId) +
				   R"(
        0x1900 0                        ; the first direction
        0x1600 ecx, [esp+24]            ; level
        0x1900 ecx
        0x1600 ecx, [esp+24]            ; y
        0x1900 ecx
        0x1600 ecx, [esp+24]            ; x
        0x1900 ecx
        0x1600 ecx, [esp+24]            ; the variable block
        0x1900 ecx
        0x1300 build
        0x1B00 16
)";
	return script;
}

/**
 * The miner script. Left alone the miner works by itself: it digs where it stands while the cell holds resources and
 * it has room, drives to the nearest visible resource cell otherwise, and once full (or with a load and no resources
 * left in sight) takes the load to its delivery building (the nearest own refinery when it has none) and unloads
 * there. Move (7) drives to the cell and works on from there; stop (5) halts the miner and makes it rest until it is
 * given a harvest point (13) or a delivery building (24), both taken at once.
 *
 * Variables (words): 0 state, 1 the 200 of a new block, 2 mode (0 working, 1 moving, 2 resting), 3 set while a
 * drive to the delivery point is under way. A drive that ends short of the point (another miner unloads there) is
 * tried again 47 ticks later: trying every tick, the waiting miner that the movement serves first took the point each
 * time it came free, and the others waited for ever.
 */
SSampleUnitScript MinerScript()
{
	SSampleUnitScript script;
	script.header = R"(
name "Sample miner script"
kind 0x1004                             ; miner, hidden from the choice lists
variables 32
state work
function 13 harvest
function 24 setDelivery
)";
	script.haltMode = 2;
	script.code = R"(
work:   0x1900 esi
        0x1900 edi
        0x1600 esi, [esp+12]
        0x1600 ecx, [esi+8]             ; resting: nothing to do
        0x307 ecx, 2
        0x1104 rest
        0x1600 ecx, [esi-12]            ; a request still pending?
        0x1900 ecx
        host HasNoCommand
        0x307 eax, 0
        0x1104 busy
        0x1600 ecx, [esi-12]            ; still on its way?
        0x1900 ecx
        host HasFlag1000
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi+8]
        0x307 ecx, 1
        0x1105 digging
        0x1600 dword [esi+8], 0         ; the move is done: the queue moves on, the work goes on
        0x1900 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host DropCommandTarget
        0x1400 busy
digging:
        0x1600 ecx, [esi-12]            ; digging or unloading: wait
        0x1900 ecx
        host IsHarvesting
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsUnloading
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsFull
        0x307 eax, 0
        0x1105 deliver
        0x1600 ecx, [esi-12]            ; resources under the miner?
        0x1900 ecx
        host GetLocationZ
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationY
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationX
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host HasResourceAt
        0x307 eax, 0
        0x1104 search
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand14
        0x1400 busy
search: 0x1600 ecx, [esi-12]            ; the nearest resources in sight
        0x1900 ecx
        host FindResource
        0x307 eax, 0
        0x1104 nothing
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetFoundResourceZ
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetFoundResourceY
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetFoundResourceX
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
        0x1400 busy
nothing:
        0x1600 ecx, [esi-12]            ; none: deliver what there is
        0x1900 ecx
        host HasLoad
        0x307 eax, 0
        0x1105 deliver
        0x1400 later
deliver:
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetDeliveryBuilding
        0x307 eax, 0
        0x1105 unload
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host FindNearestBuilding10
        0x307 eax, 0
        0x1104 later
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetDeliveryBuilding
        0x307 eax, 0
        0x1104 later
unload: 0x1600 ecx, [esi-12]            ; at the delivery point: unload; else drive there
        0x1900 ecx
        host GetDeliveryBuildingX
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationX
        0x307 eax, edi
        0x1105 drive
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetDeliveryBuildingY
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationY
        0x307 eax, edi
        0x1105 drive
        0x1600 dword [esi+12], 0         ; at the point: unload
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand15
        0x1400 busy
drive:  0x307 dword [esi+12], 0         ; the last drive ended short of the point (another miner holds it): a
        0x1104 driveNow                 ; while before the next try, so that the waiting miners take turns
        0x1600 dword [esi+12], 0
        0x1400 wait
driveNow:
        0x1600 dword [esi+12], 1
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetDeliveryBuildingZ
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetDeliveryBuildingY
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetDeliveryBuildingX
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
busy:   0x1600 eax, 1
        0x1400 leave
rest:   0x1600 eax, 10
        0x1400 leave
later:  0x1600 eax, 50                  ; nothing to dig or nowhere to deliver: look again later
        0x1400 leave
wait:   0x1600 eax, 47
leave:  0x1800 edi
        0x1800 esi
        0x1B00 4
harvest:
        0x1600 eax, [esp+4]             ; the variable block; then x, y, level
        0x1600 dword [eax+8], 0
        0x1600 ecx, [esp+16]
        0x1900 ecx
        0x1600 ecx, [esp+16]
        0x1900 ecx
        0x1600 ecx, [esp+16]
        0x1900 ecx
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetHarvestPoint
        0x1600 eax, 0
        0x1B00 16
setDelivery:
        0x1600 eax, [esp+4]             ; the variable block; then the building
        0x1600 dword [eax+8], 0
        0x1600 ecx, [esp+8]
        0x1900 ecx
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetDeliveryBuilding
        0x1600 eax, 0
        0x1B00 8
)";
	return script;
}

/**
 * The container transporter script. Left alone the transporter works by itself: empty, it drives to the loading point
 * of its source (the nearest own mine when it has none) and loads a container there; loaded, it drives to the
 * unloading point of its destination (the nearest own refinery that takes containers when it has none) and unloads.
 * Move (7) drives to the cell and works on from there; stop (5) halts it and makes it rest until it is given a source
 * (22) or a destination (24), both taken at once.
 *
 * Variables (words): 0 state, 1 the 200 of a new block, 2 mode (0 working, 1 moving, 2 resting), 3 set while a
 * drive to a loading point is under way. A drive that ends short of the point (a unit stands on it) is tried again 47
 * ticks later at the building's other loading point: the movement does not push a standing unit off the cell it is
 * going to, so a builder left idle on the point kept the transporter and its load beside it for good.
 */
SSampleUnitScript ContainerTransporterScript()
{
	SSampleUnitScript script;
	script.header = R"(
name "Sample container transporter script"
kind 0x1005                             ; container transporter, hidden from the choice lists
variables 32
state work
function 22 setSource
function 24 setDestination
)";
	script.haltMode = 2;
	script.code = R"(
work:   0x1900 esi
        0x1900 edi
        0x1600 esi, [esp+12]
        0x1600 ecx, [esi+8]             ; resting: nothing to do
        0x307 ecx, 2
        0x1104 rest
        0x1600 ecx, [esi-12]            ; a request still pending?
        0x1900 ecx
        host HasNoCommand
        0x307 eax, 0
        0x1104 busy
        0x1600 ecx, [esi-12]            ; still on its way?
        0x1900 ecx
        host HasFlag1000
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi+8]
        0x307 ecx, 1
        0x1105 working
        0x1600 dword [esi+8], 0         ; the move is done: the queue moves on, the work goes on
        0x1900 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host DropCommandTarget
        0x1400 busy
working:
        0x1600 ecx, [esi-12]            ; loading or unloading: wait
        0x1900 ecx
        host IsLoadingContainer
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsUnloadingContainer
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host HasContainer
        0x307 eax, 0
        0x1104 fetch
        0x1600 ecx, [esi-12]            ; loaded: to the destination
        0x1900 ecx
        host GetContainerDestination
        0x307 eax, 0
        0x1105 unload
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host FindNearestContainerBuilding10
        0x307 eax, 0
        0x1104 later
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetContainerDestination
        0x307 eax, 0
        0x1104 later
unload: 0x1600 ecx, [esi-12]            ; at the unloading point: unload; else drive there
        0x1900 ecx
        host GetContainerDestinationX
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationX
        0x307 eax, edi
        0x1105 toDestination
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerDestinationY
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationY
        0x307 eax, edi
        0x1105 toDestination
        0x1600 dword [esi+12], 0         ; at the point: unload
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand17
        0x1400 busy
toDestination:
        0x307 dword [esi+12], 0         ; the last drive ended short of the point: the other point, a while later
        0x1104 driveToDestination
        0x1600 dword [esi+12], 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerDestination
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetContainerDestination
        0x1400 wait
driveToDestination:
        0x1600 dword [esi+12], 1
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerDestinationZ
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerDestinationY
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerDestinationX
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
        0x1400 busy
fetch:  0x1600 ecx, [esi-12]            ; empty: to the source
        0x1900 ecx
        host GetContainerSource
        0x307 eax, 0
        0x1105 load
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host FindNearestBuilding9
        0x307 eax, 0
        0x1104 later
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetContainerSource
        0x307 eax, 0
        0x1104 later
load:   0x1600 ecx, [esi-12]            ; at the loading point: load; else drive there
        0x1900 ecx
        host GetContainerSourceX
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationX
        0x307 eax, edi
        0x1105 toSource
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerSourceY
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationY
        0x307 eax, edi
        0x1105 toSource
        0x1600 dword [esi+12], 0         ; at the point: load
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand16
        0x1400 busy
toSource:
        0x307 dword [esi+12], 0         ; the last drive ended short of the point: the other point, a while later
        0x1104 driveToSource
        0x1600 dword [esi+12], 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerSource
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetContainerSource
        0x1400 wait
driveToSource:
        0x1600 dword [esi+12], 1
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerSourceZ
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerSourceY
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetContainerSourceX
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
busy:   0x1600 eax, 1
        0x1400 leave
rest:   0x1600 eax, 10
        0x1400 leave
later:  0x1600 eax, 50                  ; nowhere to load or unload: look again later
        0x1400 leave
wait:   0x1600 eax, 47
leave:  0x1800 edi
        0x1800 esi
        0x1B00 4
setSource:
        0x1600 eax, [esp+4]             ; the variable block; then the building
        0x1600 dword [eax+8], 0
        0x1600 ecx, [esp+8]
        0x1900 ecx
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetContainerSource
        0x1600 eax, 0
        0x1B00 8
setDestination:
        0x1600 eax, [esp+4]
        0x1600 dword [eax+8], 0
        0x1600 ecx, [esp+8]
        0x1900 ecx
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetContainerDestination
        0x1600 eax, 0
        0x1B00 8
)";
	return script;
}
} // namespace

std::string SampleMissionBuilderScript(i32 definitionId)
{
	return SampleUnitScriptText(MissionBuilderScript(definitionId));
}

const GUID SampleWorkerScriptGuids[2][2] = {
	{{0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}},
	 {0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}}},
	{{0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03}},
	 {0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04}}},
};

void AddUnitScriptSamples(CDataSet& data)
{
	const std::string builder = SampleUnitScriptText(BuilderScript());
	const std::string miner = SampleUnitScriptText(MinerScript());
	AddScriptSample(data, "Scripts\\Units\\SampleBuilder.eco", SampleWorkerScriptGuids[0][0], builder.c_str());
	AddScriptSample(data, "Scripts\\Units\\SampleMiner.eco", SampleWorkerScriptGuids[0][1], miner.c_str());
	AddScriptSample(data, "Scripts\\Units\\SampleBuilderAI.eco", SampleWorkerScriptGuids[1][0], builder.c_str());
	AddScriptSample(data, "Scripts\\Units\\SampleMinerAI.eco", SampleWorkerScriptGuids[1][1], miner.c_str());
	// The container transporter under its default GUIDs (entry 2) of both sets.
	const std::string transporter = SampleUnitScriptText(ContainerTransporterScript());
	const char* const transporterNames[2] = {"Scripts\\Units\\SampleContainerTransporter.eco",
											 "Scripts\\Units\\SampleContainerTransporterAI.eco"};
	for (u8 set = 0; set < 2; ++set)
	{
		GUID guid = SampleWorkerScriptGuids[set][0];
		guid.Data4[7] = 0x02;
		AddScriptSample(data, transporterNames[set], guid, transporter.c_str());
	}
}
