/** @file
 * The 4 x 4 float matrix of the 3D engine: row vectors (a point p becomes p x M), translation in row 3.
 */
#pragma once

/**
 * Object and view transforms. Rows 0-2 are the x, y and z axes (column 3 of them 0), row 3 the translation (m33 = 1).
 * A plain value type; main thread only.
 */
class CMatrix
{
public:
	/** Sets the identity. */
	void SetIdentity();
	/** this = Rx x this (angle in radians). */
	void RotateX(float angle);
	/** this = Ry x this. */
	void RotateY(float angle);
	/** this = Rz x this. */
	void RotateZ(float angle);
	/**
	 * this = other x this as affine transforms: a point is transformed by @p other first, then by the old value.
	 * Column 3 of either matrix is not read; the result's column 3 is (0, 0, 0, 1).
	 */
	void MultiplyLeft(const CMatrix& other);

	float m[4][4];
};
static_assert(sizeof(CMatrix) == 64, "a matrix is 16 floats");

/** The model-to-world matrix of the object being drawn; set by the mesh renderer before each part. */
extern CMatrix ObjectMatrix;
