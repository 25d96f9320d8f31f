#include "config/data.h"

data_t data;

void cleardata()
{
    data = data_t{};
    data.color = defcolors;
}
