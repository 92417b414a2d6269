// String instructions MOVS, CMPS, STOS, LODS and SCAS, alone or repeated. ESI and EDI move by the operand size, down
// when DF is set. Every repetition counts against the instruction budget, so a long REP cannot outlast it.
#include "script/machine/ExecHelpers.h"

namespace
{

enum EStringKind : u32
{
	eMovs,
	eCmps,
	eStos,
	eLods,
	eScas,
};

/** One step of the string operation; false on a fault. */
template <u32 Kind, int S>
inline bool StringStep(CGuestCpu& c, u32 delta)
{
	u32 a;
	u32 b;
	if constexpr (Kind == eMovs)
	{
		if (!Load<S>(c, c.r[eEsi], a) || !Store<S>(c, c.r[eEdi], a))
			return false;
		c.r[eEsi] += delta;
		c.r[eEdi] += delta;
	}
	else if constexpr (Kind == eCmps)
	{
		if (!Load<S>(c, c.r[eEsi], a) || !Load<S>(c, c.r[eEdi], b))
			return false;
		const u32 r = (a - b) & W<S>::Mask;
		SetFlags(c, SubFlags<S>(a, b, r, a < b));
		c.r[eEsi] += delta;
		c.r[eEdi] += delta;
	}
	else if constexpr (Kind == eStos)
	{
		if (!Store<S>(c, c.r[eEdi], GetR<S>(c, 0)))
			return false;
		c.r[eEdi] += delta;
	}
	else if constexpr (Kind == eLods)
	{
		if (!Load<S>(c, c.r[eEsi], a))
			return false;
		SetR<S>(c, 0, a);
		c.r[eEsi] += delta;
	}
	else
	{
		a = GetR<S>(c, 0);
		if (!Load<S>(c, c.r[eEdi], b))
			return false;
		const u32 r = (a - b) & W<S>::Mask;
		SetFlags(c, SubFlags<S>(a, b, r, a < b));
		c.r[eEdi] += delta;
	}
	return true;
}

template <u32 Kind, int S, u32 Rep>
u32 StringOp(CGuestCpu& c, const SInstr& in)
{
	const u32 delta = (c.eflags & eFlagDf) ? (u32)-S : (u32)S;
	if constexpr (Rep == 0)
		return StringStep<Kind, S>(c, delta) ? in.next : 0;
	else
	{
		while (c.r[eEcx] != 0)
		{
			if (--c.budget <= 0)
				return c.Fault(eFaultTooLong);
			if (!StringStep<Kind, S>(c, delta))
				return 0;
			c.r[eEcx]--;
			// CMPS and SCAS stop early: REPE when the operands differ, REPNE when they are equal.
			if constexpr (Kind == eCmps || Kind == eScas)
			{
				const bool zf = c.eflags & eFlagZf;
				if (Rep == 3 ? !zf : zf)
					break;
			}
		}
		return in.next;
	}
}

#define ORVALE_STRING_REPS(Kind, S)                                                                                    \
	{                                                                                                                  \
		StringOp<Kind, S, 0>, StringOp<Kind, S, 2>, StringOp<Kind, S, 3>                                               \
	}
#define ORVALE_STRING_SIZES(Kind)                                                                                      \
	{                                                                                                                  \
		ORVALE_STRING_REPS(Kind, 1), ORVALE_STRING_REPS(Kind, 2), ORVALE_STRING_REPS(Kind, 4)                          \
	}

const ExecFn StringTable[5][3][3] = {ORVALE_STRING_SIZES(eMovs), ORVALE_STRING_SIZES(eCmps), ORVALE_STRING_SIZES(eStos),
									 ORVALE_STRING_SIZES(eLods), ORVALE_STRING_SIZES(eScas)};

} // namespace

ExecFn SelectString(u32 kind, u32 size, u32 rep)
{
	if (kind >= 5)
		return ExecUndefined;
	return StringTable[kind][SizeIndex(size)][rep == 0 ? 0 : rep == 2 ? 1 : 2];
}
