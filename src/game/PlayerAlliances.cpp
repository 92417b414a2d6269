#include "base/GameTick.h"
#include "game/ComputerPlayer.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "world/CellGrid.h"
#include "world/LevelMapQueries.h"
#include "world/LocalView.h"
#include "world/TakeOutAt.h"

namespace
{
/** The player of table index @p n, or null (also for an index outside 0..15). */
CPlayer* PlayerAt(i32 n)
{
	return n >= 0 && n < MaxPlayers ? PlayerTable[n] : nullptr;
}

/** Fog planes a player's view covers: 0 the surface, 1 the tunnels. */
constexpr i32 FogPlanes = 2;

/** The local view shows the alliance message of kind @p kind (0..4) between players @p p and @p q. */
void ShowAllianceChange(i32 p, i32 q, i32 kind)
{
	if (LevelPlayerListener)
	{
		LevelPlayerListener->AllianceChanged(p, q, kind);
	}
}

/** Both sides become allies. */
void MakeAllies(CPlayer* p, CPlayer* q)
{
	if (q != p)
	{
		q->AddAllies(p->ownBit);
	}
	p->AddAllies(q->ownBit);
	// Every object looks again at who its enemies are.
	RequestFullTick();
}
} // namespace

void CPlayer::AllyWith(u16 mask)
{
	if (mask & ownBit)
	{
		return;
	}
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		if ((mask & (1u << n)) && PlayerTable[n])
		{
			PlayerTable[n]->AddAllies(ownBit);
		}
	}
	AddAllies(mask);
	RequestFullTick();
}

void CPlayer::SetAllianceRequest(i32 n, i32 flag)
{
	if (n < 0 || n >= MaxPlayers)
	{
		return;
	}
	i32 queued = -1;
	for (i32 i = 0; i < requestQueue.count && queued == -1; ++i)
	{
		queued = requestQueue[i] == n ? i : -1;
	}
	if (flag)
	{
		requestsReceived = static_cast<u16>(requestsReceived | (1u << n));
		if (queued == -1)
		{
			requestQueue.Add(n);
		}
		return;
	}
	requestsReceived = static_cast<u16>(requestsReceived & ~(1u << n));
	if (queued != -1)
	{
		TakeOutAt(requestQueue, queued);
	}
}

i32 CPlayer::GetFirstAllianceRequest() const
{
	return requestQueue.count ? requestQueue[0] : -1;
}

namespace
{
/** Break off (@p enemy) or declare neutral: p's masks, and q's when they were allies. */
void ChangeRelation(i32 pn, i32 qn, bool enemy)
{
	CPlayer* p = PlayerAt(pn);
	CPlayer* q = PlayerAt(qn);
	if (!p || !q)
	{
		return;
	}
	p->requestsSent = static_cast<u16>(p->requestsSent & ~q->ownBit);
	if (q->requestsReceived & p->ownBit)
	{
		q->SetAllianceRequest(pn, 0);
	}
	if (q == p)
	{
		return;
	}
	if (p->allyMask & q->ownBit)
	{
		if (enemy)
		{
			q->AddEnemies(p->ownBit);
		}
		else
		{
			q->AddNeutrals(p->ownBit);
		}
	}
	if (enemy)
	{
		p->AddEnemies(q->ownBit);
	}
	else
	{
		p->AddNeutrals(q->ownBit);
	}
}
} // namespace

void CPlayer::SetEnemy(i32 p, i32 q)
{
	if (PlayerAt(p) && PlayerAt(q))
	{
		ChangeRelation(p, q, true);
		ShowAllianceChange(p, q, 2);
	}
}

void CPlayer::SetNeutral(i32 p, i32 q)
{
	if (PlayerAt(p) && PlayerAt(q))
	{
		ChangeRelation(p, q, false);
		ShowAllianceChange(p, q, 1);
	}
}

void CPlayer::RequestAlliance(i32 pn, i32 qn)
{
	CPlayer* p = PlayerAt(pn);
	CPlayer* q = PlayerAt(qn);
	if (!p || !q)
	{
		return;
	}
	if (q->kind != 2)
	{
		p->requestsSent = static_cast<u16>(p->requestsSent | q->ownBit);
		q->SetAllianceRequest(pn, 1);
		ShowAllianceChange(pn, qn, 3);
		return;
	}
	// A computer player's production planner decides; without one the request is refused.
	CPlayerPlanner* planner = dynamic_cast<CPlayerPlanner*>(q->planner);
	if (planner && planner->AcceptsAllianceFrom(pn))
	{
		MakeAllies(p, q);
		ShowAllianceChange(pn, qn, 0);
		return;
	}
	ShowAllianceChange(pn, qn, 4);
}

void CPlayer::AnswerAllianceRequest(i32 pn, i32 qn, i32 accept)
{
	CPlayer* p = PlayerAt(pn);
	CPlayer* q = PlayerAt(qn);
	if (!p || !q)
	{
		return;
	}
	if (accept && (p->requestsSent & q->ownBit) && (q->requestsReceived & p->ownBit))
	{
		p->requestsSent = static_cast<u16>(p->requestsSent & ~q->ownBit);
		q->SetAllianceRequest(pn, 0);
		MakeAllies(p, q);
		ShowAllianceChange(pn, qn, 0);
		return;
	}
	p->requestsSent = static_cast<u16>(p->requestsSent & ~q->ownBit);
	q->SetAllianceRequest(pn, 0);
	if (!accept)
	{
		ShowAllianceChange(pn, qn, 4);
	}
}

int CPlayer::ExecuteAllianceCommand(i32 kind, u8 first, u8 second, u8 accept, i32 sender)
{
	// The bytes come from a peer's order: both must name a player 0..15, and the one who acts (the issuer of 285-287,
	// the answering player of 288) must be the player who sent the order.
	if (first >= MaxPlayers || second >= MaxPlayers)
	{
		return 0;
	}
	const i32 actor = kind == 288 ? second : first;
	if (actor != sender)
	{
		return 0;
	}
	switch (kind)
	{
	case 285:
		SetEnemy(first, second);
		return 1;
	case 286:
		SetNeutral(first, second);
		return 1;
	case 287:
		RequestAlliance(first, second);
		return 1;
	case 288:
		AnswerAllianceRequest(first, second, accept);
		return 1;
	default:
		return 0;
	}
}

void CPlayer::HidePlayerLevel(const CLevelMap* level)
{
	if (!level)
	{
		return;
	}
	const CCellRect cells = LevelMapCells(*level);
	for (i32 plane = 0; plane < FogPlanes; ++plane)
	{
		for (i32 by = cells.top / 4; by < cells.bottom / 4 && by < BlockGridSize; ++by)
		{
			for (i32 bx = cells.left / 4; bx < cells.right / 4 && bx < BlockGridSize; ++bx)
			{
				u16& word = FogPlane[plane * GridBlockCount + by * BlockGridSize + bx];
				word = static_cast<u16>(word | ownBit);
			}
		}
	}
}

void CPlayer::RevealRect(const CLevelMap* level, i32 plane)
{
	if (!level || plane < 0 || plane >= FogPlanes)
	{
		return;
	}
	const CCellRect cells = LevelMapCells(*level);
	if (cells.right <= cells.left || cells.bottom <= cells.top)
	{
		return;
	}
	for (i32 by = cells.top / 4; by <= (cells.bottom - 1) / 4 && by < BlockGridSize; ++by)
	{
		for (i32 bx = cells.left / 4; bx <= (cells.right - 1) / 4 && bx < BlockGridSize; ++bx)
		{
			u16& word = FogPlane[plane * GridBlockCount + by * BlockGridSize + bx];
			const u16 cleared = static_cast<u16>(word & visionMask);
			if (!cleared)
			{
				continue;
			}
			word = static_cast<u16>(word & visionComplement);
			if (cleared & LocalViewMask)
			{
				RefreshBlockVisibility(bx, by, plane);
			}
		}
	}
}
