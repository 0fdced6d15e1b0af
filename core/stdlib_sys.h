// The system natives that live outside stdlib_sys.cpp, which registers
// them: printing (stdlib_echo.cpp) and time (stdlib_time.cpp).
#ifndef NYD_STDLIB_SYS_H
#define NYD_STDLIB_SYS_H

// Each native here takes the opaque native context and returns an int status, such as the result
// of the Memory call that pushed its value.
int stdlib_Iecho(void* context);
int stdlib_Secho(void* context);
int stdlib_Fecho(void* context);
int stdlib_Iecholn(void* context);
int stdlib_Secholn(void* context);
int stdlib_Fecholn(void* context);
int stdlib_listIecho(void* context);
int stdlib_listSecho(void* context);
int stdlib_listFecho(void* context);
int stdlib_listIecholn(void* context);
int stdlib_listSecholn(void* context);
int stdlib_listFecholn(void* context);
int stdlib_listlistIecho(void* context);
int stdlib_listlistSecho(void* context);
int stdlib_listlistFecho(void* context);

// Defined in stdlib_time.cpp. time and time_ms push a low-31-bit word. The others read a time, or
// six date fields, from the top of the stack and replace those arguments with their result.
int stdlib_time(void* context);
int stdlib_time_ms(void* context);
int stdlib_ctime(void* context);
int stdlib_localtime(void* context);
int stdlib_mktime(void* context);
int stdlib_gmtime(void* context);

#endif
