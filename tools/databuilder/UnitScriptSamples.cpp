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
)" + SampleBusyCheck("") +
				  R"(        0x1600 ecx, [esi+8]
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
)" + SampleBusyCheck("") +
				  R"(        0x1600 ecx, [esi+8]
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
/**
 * The supply transporter script. A transporter without a home takes the nearest supply centre of its owner. When the
 * centre has loaded orders into it, it drives beside each target in turn and docks there (code 24), which hands the
 * target its rounds; a target gone or out of reach is passed over. Without orders it drives back to its home's
 * docking point and rests; when the centre calls for it (command 42) it docks at home (code 23), where the centre
 * loads the next trip. Command 41 makes the building it names its home.
 *
 * Variables (words): 0 state, 1 the 200 of a new block, 2 set while a drive under way ends short of its point (a unit
 * stands on it: the next one is tried 47 ticks later), 3 set when the centre called it to load.
 */
SSampleUnitScript SupplyTransporterScript()
{
	SSampleUnitScript script;
	script.header = R"(
name "Sample supply transporter script"
kind 0x1007                             ; supply transporter, hidden from the choice lists
variables 32
state work
function 41 setHome
function 42 callHome
)";
	script.haltMode = 2;
	script.code = R"(
work:   0x1900 esi
        0x1900 edi
        0x1600 esi, [esp+12]
)" + SampleBusyCheck("") +
				  R"(        0x1600 ecx, [esi-12]            ; docking at home or at a target
        0x1900 ecx
        host IsLoadingSupply
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsDeliveringSupply
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]            ; no home: the nearest supply centre
        0x1900 ecx
        host GetHomeBuilding
        0x307 eax, 0
        0x1105 homed
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host FindNearestBuilding8
        0x307 eax, 0
        0x1104 later
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host SetSupplyTarget
        0x307 eax, 0
        0x1104 later
homed:  0x1600 ecx, [esi-12]
        0x1900 ecx
        host HasSupplyTargets
        0x307 eax, 0
        0x1104 home
        0x1600 ecx, [esi-12]            ; beside the target: dock and hand over
        0x1900 ecx
        host NextSupplyTarget
        0x307 eax, 0
        0x1104 target
        0x1600 dword [esi+8], 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand24
        0x1400 busy
target: 0x1600 ecx, [esi-12]            ; a target gone or out of reach: the next one
        0x1900 ecx
        host IsSupplyTargetValid
        0x307 eax, 0
        0x1104 skip
        0x307 dword [esi+8], 0          ; the last drive ended short of the point: a while later
        0x1104 toTarget
        0x1600 dword [esi+8], 0
        0x1400 wait
toTarget:
        0x1600 dword [esi+8], 1
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host FindSupplyTargetPoint
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetSupplyTargetPointZ
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetSupplyTargetPointY
        0x1900 eax
        0x1900 edi
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
        0x1400 busy
skip:   0x1600 ecx, [esi-12]
        0x1900 ecx
        host DeliverSupply
        0x1400 busy
home:   0x1600 ecx, [esi-12]            ; no orders: at the home's docking point, else drive there
        0x1900 ecx
        host GetHomeX
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationX
        0x307 eax, edi
        0x1105 toHome
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetHomeY
        0x1600 edi, eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationY
        0x307 eax, edi
        0x1105 toHome
        0x1600 dword [esi+8], 0
        0x307 dword [esi+12], 0         ; called by the centre: dock to load
        0x1104 rest
        0x1600 dword [esi+12], 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand23
        0x1400 busy
toHome: 0x307 dword [esi+8], 0          ; the last drive ended short of the point: a while later
        0x1104 driveHome
        0x1600 dword [esi+8], 0
        0x1400 wait
driveHome:
        0x1600 dword [esi+8], 1
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetHomeZ
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetHomeY
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetHomeX
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
busy:   0x1600 eax, 1
        0x1400 leave
rest:   0x1600 eax, 10
        0x1400 leave
later:  0x1600 eax, 50                  ; no supply centre: look again later
        0x1400 leave
wait:   0x1600 eax, 47
leave:  0x1800 edi
        0x1800 esi
        0x1B00 4
setHome:
        0x1600 eax, [esp+4]             ; the variable block; then the building
        0x1600 ecx, [esp+8]
        0x1900 ecx
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetSupplyTarget
        0x1600 eax, 0
        0x1B00 8
callHome:
        0x1600 eax, [esp+4]
        0x1600 dword [eax+12], 1
        0x1600 eax, 0
        0x1B00 4
)";
	return script;
}

// ---- The sapper ----

/** The sapper's mine orders: the command kind, its function label, the sapper's planning call and the row's keys. */
struct SSapperOrder
{
	int kind;
	const char* label;
	const char* plan;
	const char* name;
};
constexpr SSapperOrder SapperOrders[] = {
	{37, "mineField", "PlanMineLine", "translateSampleMineField"},
	{38, "mineSparse", "PlanMineArea", "translateSampleMineSparse"},
	{39, "mineScatter", "PlanMineBorder", "translateSampleMineScatter"},
	{40, "mineLine", "ExtendMinePlan", "translateSampleMineLine"},
};

/**
 * The sapper script. It answers move (7) and stop (5) as the sample unit script does; on its way the sapper clears
 * the enemy mines ahead of it by itself, so a move through an enemy field clears a lane. The mine orders take two
 * corner cells: 37 mines every cell of the rectangle, 38 every second cell, 39 cells at random, and 40 every cell of
 * the line from the first cell to the second; the user point command 0 (82: cell and level, the order a computer
 * player's planner gives its sappers) mines that one cell. The sapper plans the cells (a plan left from an earlier
 * order goes first), then drives to each in turn and lays a mine there (its command 13); a cell it cannot reach in
 * eight drives is left out. The order ends when the plan is used up or the stock is empty.
 *
 * Variables (words): 0 state, 1 the 200 of a new block, 2 mode (0 idle, 1 moving, 2 mining), 3 drives to the
 * current cell, 7 attacks reported (as the sample unit script reports them).
 */
SSampleUnitScript SapperScript()
{
	SSampleUnitScript script;
	script.header = R"(
name "Sample sapper script"
kind 0x1003                             ; sapper, hidden from the choice lists
variables 32
state idle
event 0 attacked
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
)" + SampleBusyCheck("active") +
				  R"(        0x1600 ecx, [esi+8]
        0x307 ecx, 2
        0x1104 mining
finish: 0x1600 dword [esi+8], 0         ; done: the queue moves on
        0x1900 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host DropCommandTarget
busy:   0x1600 eax, 1
        0x1800 esi
        0x1B00 4
mining: 0x1600 ecx, [esi-12]            ; the arm still at work
        0x1900 ecx
        host IsLayingMines
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]            ; the plan used up: done
        0x1900 ecx
        host HasMinePlan
        0x307 eax, 0
        0x1104 finish
        0x1600 ecx, [esi-12]            ; no mines left: the rest of the plan goes
        0x1900 ecx
        host HasMines
        0x307 eax, 0
        0x1104 dropPlan
        0x1600 ecx, [esi-12]            ; standing on the cell?
        0x1900 ecx
        host GetMinePlanX
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationX
        0x1800 ecx
        0x307 eax, ecx
        0x1105 toCell
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetMinePlanY
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetLocationY
        0x1800 ecx
        0x307 eax, ecx
        0x1105 toCell
        0x1600 dword [esi+12], 0        ; there: lay the mine and go on to the next cell
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand13
nextCell:
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host NextMinePoint
        0x1400 busy
toCell: 0x1600 ecx, [esi+12]            ; drive there, or leave the cell out after eight drives
        0x300 ecx, 1
        0x1600 [esi+12], ecx
        0x307 ecx, 8
        0x110F skipCell
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetMinePlanZ
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetMinePlanY
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetMinePlanX
        0x1900 eax
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
        0x1400 busy
skipCell:
        0x1600 dword [esi+12], 0
        0x1400 nextCell
dropPlan:
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host ClearMinePlan
        0x1400 finish
planned:                                ; esi: the variable block; eax: 1 when a cell can be mined, the answer
        0x307 eax, 0
        0x1104 noPlan
        0x1600 dword [esi+8], 2
        0x1600 dword [esi+12], 0
        0x1600 eax, 1
noPlan: 0x1B00
clearPlan:                              ; esi: the variable block; an earlier plan goes
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host ClearMinePlan
        0x1B00
minePoint:                              ; the variable block; then x, y, level: a mine in that cell
        0x1900 ebp
        0x1600 ebp, esp
        0x1900 esi
        0x1600 esi, [ebp+8]
        0x1300 clearPlan
        0x1600 ecx, [ebp+20]
        0x1900 ecx
        0x1600 ecx, [ebp+16]
        0x1900 ecx
        0x1600 ecx, [ebp+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host AddMinePoint
        0x1300 planned
        0x1800 esi
        0x1800 ebp
        0x1B00 16
)" + std::string(SampleAttackedReportCode);
	script.header += "function 82 minePoint row minePointRow\n";
	script.data += R"(minePointName: key "translateSampleMinePoint"
minePointDescription: key "translateSampleMinePointDescription"
                 align 4
minePointRow: word 0, 0, 0, 1, @minePointName, @minePointDescription
)";
	for (const SSapperOrder& order : SapperOrders)
	{
		const std::string label = order.label;
		script.header += "function " + std::to_string(order.kind) + " " + label + " row " + label + "Row\n";
		script.data += label + "Name: key \"" + order.name + "\"\n" + label + "Description: key \"" + order.name +
					   "Description\"\n                 align 4\n" + label + "Row: word 0, 0, 0, 1, @" + label +
					   "Name, @" + label + "Description\n";
		// The variable block, then the two corners: x1, y1, level1, x2, y2, level2.
		script.code += "\n" + label + R"(:
        0x1900 ebp
        0x1600 ebp, esp
        0x1900 esi
        0x1600 esi, [ebp+8]
        0x1300 clearPlan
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
        host )" + order.plan +
					   R"(
        0x1300 planned
        0x1800 esi
        0x1800 ebp
        0x1B00 28
)";
	}
	return script;
}

// ---- The repairer ----

/** The repairer's orders: the command kind, its function label, the test of the target, the row's key. */
struct SRepairerOrder
{
	int kind;
	const char* label;
	const char* test;
	const char* name;
};
constexpr SRepairerOrder RepairerOrders[] = {
	{14, "repair", "CanRepairObject", "translateSampleRepair"},
	{15, "convert", "CanConvertObject", "translateSampleConvert"},
	{16, "repaint", "CanRepaintObject", "translateSampleRepaint"},
	{17, "upgrade", "CanUpgradeObject", "translateSampleUpgrade"},
};

/**
 * The repairer script. It answers move (7) and stop (5) as the sample unit script does, and the four orders on an
 * object: repair (14: hit points and electronics of an own or allied object), convert (15: take over a disabled enemy
 * object), repaint (16: an own or allied object takes the repairer's owner's colours) and upgrade (17: the newest
 * parts, chassis and shield for an own object). An order on an object that the tool cannot work on is refused. The
 * repairer drives to a free cell beside the object (eight drives at most), starts the work there (its commands 19 to
 * 22) and keeps the order until the work has ended; a target that is gone ends it.
 *
 * Variables (words): 0 state, 1 the 200 of a new block, 2 mode (0 idle, 1 moving, 2 driving to the target, 3 at
 * work), 3 the target (held by the script while the word names it), 4 the order's kind (14 to 17), 5 drives to the
 * target, 7 attacks reported (as the sample unit script reports them).
 */
SSampleUnitScript RepairerScript()
{
	SSampleUnitScript script;
	script.header = R"(
name "Sample repairer script"
kind 0x1006                             ; repairer, hidden from the choice lists
variables 32
state idle
event 0 attacked
)";
	script.handleWord = 3;
	script.code = R"(
idle:   0x1900 esi
        0x1600 esi, [esp+8]
        0x1600 ecx, [esi+8]             ; the mode
        0x307 ecx, 0
        0x1105 active
        0x1600 eax, 10                  ; nothing to do: sleep ten ticks
        0x1800 esi
        0x1B00 4
)" + SampleBusyCheck("active") +
				  R"(        0x1600 ecx, [esi+8]
        0x307 ecx, 2
        0x1104 approach
        0x307 ecx, 3
        0x1104 working
finish: 0x1600 dword [esi+8], 0         ; done: the queue moves on
        0x1900 0
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host DropCommandTarget
busy:   0x1600 eax, 1
        0x1800 esi
        0x1B00 4
working:                                ; the work goes on while any of the four runs
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsRepairing
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsConverting
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsRepainting
        0x307 eax, 0
        0x1105 busy
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsUpgrading
        0x307 eax, 0
        0x1105 busy
done:   0x1600 ecx, [esi+12]            ; the target goes back
        0x1900 ecx
        host ScriptReleaseObject
        0x1600 dword [esi+12], 0
        0x1400 finish
approach:
        0x1600 ecx, [esi+12]            ; the target gone: done
        0x1900 ecx
        host IsAlive
        0x307 eax, 0
        0x1104 done
        0x1600 ecx, [esi+12]            ; beside it: to work
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host IsObjectInReach
        0x307 eax, 0
        0x1105 begin
        0x1600 ecx, [esi+20]            ; not yet: drive there, or give up after eight drives
        0x300 ecx, 1
        0x1600 [esi+20], ecx
        0x307 ecx, 8
        0x110F done
        0x1600 ecx, [esi+12]            ; the free cell beside the target: x first
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host FindReachPoint
        0x1900 eax
        0x1600 ecx, [esi+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetReachPointZ
        0x1800 ecx                      ; x
        0x1900 eax                      ; level
        0x1900 ecx
        0x1600 ecx, [esi+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host GetReachPointY
        0x1800 ecx                      ; x
        0x1900 eax                      ; y
        0x1900 ecx                      ; x
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand2
        0x1400 busy
begin:  0x1600 dword [esi+8], 3
        0x1600 ecx, [esi+16]
        0x307 ecx, 15
        0x1104 beginConvert
        0x307 ecx, 16
        0x1104 beginRepaint
        0x307 ecx, 17
        0x1104 beginUpgrade
        0x1600 ecx, [esi+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand19
        0x1400 busy
beginConvert:
        0x1600 ecx, [esi+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand20
        0x1400 busy
beginRepaint:
        0x1600 ecx, [esi-12]            ; the owner's colours
        0x1900 ecx
        host GetOwnerColourIndex
        0x1900 eax
        0x1600 ecx, [esi+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand21
        0x1400 busy
beginUpgrade:
        0x1600 ecx, [esi+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host StartCommand22
        0x1400 busy
taken:                                  ; eax: the tool can work on the target [ebp+12], the kind in ecx
        0x307 eax, 0
        0x1104 refused
        0x1600 [esi+16], ecx
        0x1600 ecx, [esi+12]            ; a target held before goes back
        0x1900 ecx
        host ScriptReleaseObject
        0x1600 ecx, [ebp+12]            ; the new one is held while the word names it
        0x1900 ecx
        host ScriptAddRef
        0x1600 ecx, [ebp+12]
        0x1600 [esi+12], ecx
        0x1600 dword [esi+8], 2
        0x1600 dword [esi+20], 0
        0x1600 eax, 1
        0x1400 leave
refused:
        0x1600 eax, 0
leave:  0x1800 esi
        0x1800 ebp
        0x1B00 8
)" + std::string(SampleAttackedReportCode);
	for (const SRepairerOrder& order : RepairerOrders)
	{
		const std::string label = order.label;
		script.header += "function " + std::to_string(order.kind) + " " + label + " row " + label + "Row\n";
		script.data += label + "Name: key \"" + order.name + "\"\n" + label + "Description: key \"" + order.name +
					   "Description\"\n                 align 4\n" + label + "Row: word 0, 0, 0, 1, @" + label +
					   "Name, @" + label + "Description\n";
		// The variable block, then the target.
		script.code += "\n" + label + R"(:
        0x1900 ebp
        0x1600 ebp, esp
        0x1900 esi
        0x1600 esi, [ebp+8]
        0x1600 ecx, [ebp+12]
        0x1900 ecx
        0x1600 ecx, [esi-12]
        0x1900 ecx
        host )" + order.test +
					   R"(
        0x1600 ecx, )" +
					   std::to_string(order.kind) +
					   R"(
        0x1400 taken
)";
	}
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

namespace
{
/** Adds @p script as Scripts\\Units\\NAME.eco and NAMEAI.eco under the default worker GUIDs of the two sets, @p entry
 * their last byte. */
void AddDefaultWorkerScript(CDataSet& data, const SSampleUnitScript& script, const std::string& name, u8 entry)
{
	const std::string text = SampleUnitScriptText(script);
	for (u8 set = 0; set < 2; ++set)
	{
		GUID guid = SampleWorkerScriptGuids[set][0];
		guid.Data4[7] = entry;
		const std::string path = "Scripts\\Units\\" + name + (set ? "AI.eco" : ".eco");
		AddScriptSample(data, path.c_str(), guid, text.c_str());
	}
}
} // namespace

void AddUnitScriptSamples(CDataSet& data)
{
	const std::string builder = SampleUnitScriptText(BuilderScript());
	const std::string miner = SampleUnitScriptText(MinerScript());
	AddScriptSample(data, "Scripts\\Units\\SampleBuilder.eco", SampleWorkerScriptGuids[0][0], builder.c_str());
	AddScriptSample(data, "Scripts\\Units\\SampleMiner.eco", SampleWorkerScriptGuids[0][1], miner.c_str());
	AddScriptSample(data, "Scripts\\Units\\SampleBuilderAI.eco", SampleWorkerScriptGuids[1][0], builder.c_str());
	AddScriptSample(data, "Scripts\\Units\\SampleMinerAI.eco", SampleWorkerScriptGuids[1][1], miner.c_str());
	// The service vehicles under their default GUIDs (the entry in the GUID's last byte) of both sets.
	AddDefaultWorkerScript(data, ContainerTransporterScript(), "SampleContainerTransporter", 0x02);
	AddDefaultWorkerScript(data, RepairerScript(), "SampleRepairer", 0x05);
	AddDefaultWorkerScript(data, SapperScript(), "SampleSapper", 0x06);
	AddDefaultWorkerScript(data, SupplyTransporterScript(), "SampleSupplyTransporter", 0x07);
}
