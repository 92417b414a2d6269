/*
 * Shared terrain grid storage, empty until a view fills it.
 */
#include "render/TerrainGridView.h"

CTerrainVertexArray TerrainVertices;
// Last -1 with first 0 spans -1 - 0 + 1 = 0 vertices, matching Width.
CTerrainGridView TerrainGridView = {0, -1, 0, -1, 0, &TerrainVertices};
