// SQL over ODBC: connections to data sources and statements with typed
// parameters; rows come back as lists of strings.
#ifndef NYD_WIN_SQL_H
#define NYD_WIN_SQL_H

class Memory;

int sqlInit(void* arg, Memory* m, void** obj);
void sqlRelease(void* obj);

#endif
