/*
 * Builds and combines affine transforms for row vectors. The three rotations share RotateRows,
 * which mixes two whole rows in place, while MultiplyLeft composes two full transforms.
 */
#include "render/Matrix.h"

#include <cmath>

namespace
{
// Turns rows a and b of m by angle: row a becomes c·a + s·b and row b becomes c·b − s·a.
void RotateRows(float (&m)[4][4], int a, int b, float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	for (int j = 0; j < 4; ++j)
	{
		// Both old values are read first, since each new row needs the other's old one.
		const float ra = m[a][j];
		const float rb = m[b][j];
		m[a][j] = c * ra + s * rb;
		m[b][j] = c * rb - s * ra;
	}
}
} // namespace

CMatrix ObjectMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

void CMatrix::SetIdentity()
{
	for (int r = 0; r < 4; ++r)
	{
		for (int k = 0; k < 4; ++k)
		{
			m[r][k] = r == k ? 1.0f : 0.0f;
		}
	}
}

void CMatrix::RotateX(float angle)
{
	RotateRows(m, 1, 2, angle);
}

void CMatrix::RotateY(float angle)
{
	// Row 2 comes before row 0 to keep the cyclic axis order; swapping them would reverse the
	// turn.
	RotateRows(m, 2, 0, angle);
}

void CMatrix::RotateZ(float angle)
{
	RotateRows(m, 0, 1, angle);
}

void CMatrix::MultiplyLeft(const CMatrix& n)
{
	// Built apart because each result row still needs all the old rows.
	CMatrix out;
	for (int r = 0; r < 3; ++r)
	{
		for (int k = 0; k < 3; ++k)
		{
			out.m[r][k] = n.m[r][0] * m[0][k] + n.m[r][1] * m[1][k] + n.m[r][2] * m[2][k];
		}
	}
	for (int k = 0; k < 3; ++k)
	{
		out.m[3][k] = n.m[3][0] * m[0][k] + n.m[3][1] * m[1][k] + n.m[3][2] * m[2][k] + m[3][k];
	}
	out.m[0][3] = 0.0f;
	out.m[1][3] = 0.0f;
	out.m[2][3] = 0.0f;
	out.m[3][3] = 1.0f;
	*this = out;
}
