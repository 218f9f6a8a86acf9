/* The driver's string table: a STRINGTABLE in the Windows program, installed into the
   layer's main module on Linux. Preprocessor only, for the resource compiler too. */
#ifndef KP_DRIVER_STRINGS_H
#define KP_DRIVER_STRINGS_H

#define KP_DRIVER_STRING_FILE 201
#define KP_DRIVER_STRING_FILE_TEXT "X:\\dir\\inner.txt"
#define KP_DRIVER_STRING_DOTTED 202
#define KP_DRIVER_STRING_DOTTED_TEXT "X:\\dir."
#define KP_DRIVER_STRING_DIRECTORY 203
#define KP_DRIVER_STRING_DIRECTORY_TEXT "X:\\dir\\sub"

#endif
