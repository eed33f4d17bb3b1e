// map_win.cpp: the extents of the map window (the window of normalization transformation 2),
// which contouring and the point plots scale their symbols by.  Nothing here draws.
#include "map_win.h"
#include "vykgks.h"

float MAP_get_vert()
{
    Glim w;
    GPH_get_win(2, &w);
    return w.y_max - w.y_min;
}

float MAP_get_hor()
{
    Glim w;
    GPH_get_win(2, &w);
    return w.x_max - w.x_min;
}
