// vykrec.cpp: the operation on the shared records that the lowest folders need (vykrec.h):
// the empty domain.
#include "vykrec.h"
#include "vykbase.h"

int DOM_init(Domain *domain)
{
    if (domain == nullptr) return -1;
    *domain = Domain{VYK_MISS, VYK_MISS, VYK_MISS, {VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS},
                     VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, 0};
    return 0;
}
