/*
 * Builds object transforms for row vectors, with the translation in row 3. Each rotation mixes two
 * rows in place, which multiplies from the left: the new turn acts before the transform already
 * held, and the translation row stays as it was.
 */
#include "engine/math/Matrix.h"

#include <cmath>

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
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	for (int j = 0; j < 4; ++j)
	{
		const float r1 = m[1][j];
		const float r2 = m[2][j];
		m[1][j] = c * r1 + s * r2;
		m[2][j] = c * r2 - s * r1;
	}
}

void CMatrix::RotateY(float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	for (int j = 0; j < 4; ++j)
	{
		const float r0 = m[0][j];
		const float r2 = m[2][j];
		m[0][j] = c * r0 - s * r2;
		m[2][j] = s * r0 + c * r2;
	}
}

void CMatrix::RotateZ(float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	for (int j = 0; j < 4; ++j)
	{
		const float r0 = m[0][j];
		const float r1 = m[1][j];
		m[0][j] = c * r0 + s * r1;
		m[1][j] = c * r1 - s * r0;
	}
}

// Sets this matrix to n times itself, so n acts first. The fourth column is not computed but set
// to 0, 0, 0, 1, so both matrices must be affine. The product is built in a separate matrix
// because every row of it needs the old values.
void CMatrix::MultiplyLeft(const CMatrix& n)
{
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
