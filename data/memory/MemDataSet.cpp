#include "data/memory/MemDataSet.h"
#include "data/memory/DataSetService.h"
#include "data/memory/Win32Timer.h"
