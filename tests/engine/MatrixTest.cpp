#include "render/Matrix.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
constexpr float HalfPi = 1.57079632679f;

CMatrix IdentityMatrix()
{
	CMatrix matrix;
	matrix.SetIdentity();
	return matrix;
}

/** p x M for a point (w = 1). */
void TransformPoint(const CMatrix& matrix, const float (&p)[3], float (&out)[3])
{
	for (int k = 0; k < 3; ++k)
	{
		out[k] = p[0] * matrix.m[0][k] + p[1] * matrix.m[1][k] + p[2] * matrix.m[2][k] + matrix.m[3][k];
	}
}

void ExpectRow(const CMatrix& matrix, int row, float a, float b, float c, float d)
{
	EXPECT_NEAR(matrix.m[row][0], a, 1e-6f) << "row " << row;
	EXPECT_NEAR(matrix.m[row][1], b, 1e-6f) << "row " << row;
	EXPECT_NEAR(matrix.m[row][2], c, 1e-6f) << "row " << row;
	EXPECT_NEAR(matrix.m[row][3], d, 1e-6f) << "row " << row;
}
} // namespace

TEST(MatrixTest, QuarterTurnsMoveOneAxisOntoTheNext)
{
	CMatrix z = IdentityMatrix();
	z.RotateZ(HalfPi);
	ExpectRow(z, 0, 0, 1, 0, 0);
	ExpectRow(z, 1, -1, 0, 0, 0);
	ExpectRow(z, 2, 0, 0, 1, 0);

	CMatrix x = IdentityMatrix();
	x.RotateX(HalfPi);
	ExpectRow(x, 1, 0, 0, 1, 0);
	ExpectRow(x, 2, 0, -1, 0, 0);

	CMatrix y = IdentityMatrix();
	y.RotateY(HalfPi);
	ExpectRow(y, 0, 0, 0, -1, 0);
	ExpectRow(y, 2, 1, 0, 0, 0);
}

TEST(MatrixTest, RotationsKeepTheTranslation)
{
	CMatrix matrix = IdentityMatrix();
	matrix.m[3][0] = 5;
	matrix.m[3][1] = -7;
	matrix.m[3][2] = 9;
	matrix.RotateX(0.3f);
	matrix.RotateY(1.1f);
	matrix.RotateZ(-2.0f);
	ExpectRow(matrix, 3, 5, -7, 9, 1);
}

TEST(MatrixTest, MultiplyLeftAppliesTheOtherFirstAndIgnoresColumnThree)
{
	// M: a quarter turn about z, then a shift by (10, 0, 0). N: a shift by (1, 2, 3) with garbage in column 3.
	CMatrix m = IdentityMatrix();
	m.RotateZ(HalfPi);
	m.m[3][0] = 10;
	CMatrix n = IdentityMatrix();
	n.m[3][0] = 1;
	n.m[3][1] = 2;
	n.m[3][2] = 3;
	n.m[0][3] = 7;
	n.m[1][3] = -3;
	n.m[2][3] = 99;
	n.m[3][3] = 4;
	m.m[0][3] = 5; // column 3 of the old value is not read either
	m.MultiplyLeft(n);
	for (int r = 0; r < 3; ++r)
	{
		EXPECT_EQ(m.m[r][3], 0.0f);
	}
	EXPECT_EQ(m.m[3][3], 1.0f);
	// The point (1, 0, 0): shifted to (2, 2, 3), turned to (-2, 2, 3), shifted to (8, 2, 3).
	float out[3];
	TransformPoint(m, {1, 0, 0}, out);
	EXPECT_NEAR(out[0], 8, 1e-5f);
	EXPECT_NEAR(out[1], 2, 1e-5f);
	EXPECT_NEAR(out[2], 3, 1e-5f);
}
