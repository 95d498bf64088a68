// Where a picture changes: whether a pixel has a neighbour that differs from
// it, for checks that smoothing only touches pixels at an edge.
#ifndef VORN_TESTS_SUPPORT_PIXEL_NEIGHBOURS_H
#define VORN_TESTS_SUPPORT_PIXEL_NEIGHBOURS_H

// True when differs(xx, yy) holds for one of the up to eight pixels around
// (x, y) that lie inside a w x h picture; differs says whether that pixel is
// unlike the one at (x, y).
template <class Differs>
bool NextToAnEdge(int w, int h, int x, int y, Differs differs)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx >= 0 && xx < w && yy >= 0 && yy < h && differs(xx, yy))
                return true;
        }
    return false;
}

#endif
