/* The shell's progress dialog, IProgressDialog, served by CoCreateInstance with
   CLSID_ProgressDialog (in-process only, no aggregation). The interface is C++ only. */
#ifndef W32LAYER_PROGRESS_DIALOG_H
#define W32LAYER_PROGRESS_DIALOG_H

#include "com.h"

#define PROGDLG_NORMAL 0x00000000
#define PROGDLG_MODAL 0x00000001
#define PROGDLG_AUTOTIME 0x00000002
#define PROGDLG_NOTIME 0x00000004
#define PROGDLG_NOMINIMIZE 0x00000008
#define PROGDLG_NOPROGRESSBAR 0x00000010
#define PROGDLG_MARQUEEPROGRESS 0x00000020
#define PROGDLG_NOCANCEL 0x00000040

#define PDTIMER_RESET 0x00000001
#define PDTIMER_PAUSE 0x00000002
#define PDTIMER_RESUME 0x00000003

#ifdef __cplusplus
extern "C" {
#endif

extern const CLSID CLSID_ProgressDialog;
extern const IID IID_IProgressDialog;

#ifdef __cplusplus
}

/* The layer shows nothing; what a dialog is told is kept for the test's script
   (control_com.h). StartProgressDialog fails with E_INVALIDARG unless the owner is a live
   window (IsWindow); every other method succeeds. Without a script HasUserCancelled
   answers FALSE; with one, as the script says. Traced as "IProgressDialog::SetTitle(...)"
   and so on: windows and integers in hex and decimal as the other calls show them, texts
   quoted. An injected fault is a method's failing result; HasUserCancelled then answers
   TRUE, as a cancel would. */
struct IProgressDialog : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE StartProgressDialog(HWND hwndParent, IUnknown *punkEnableModless, DWORD dwFlags,
                                                        LPCVOID pvReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE StopProgressDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTitle(PCWSTR pwzTitle) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAnimation(HINSTANCE hInstAnimation, UINT idAnimation) = 0;
  virtual BOOL STDMETHODCALLTYPE HasUserCancelled() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProgress(DWORD dwCompleted, DWORD dwTotal) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProgress64(ULONGLONG ullCompleted, ULONGLONG ullTotal) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetLine(DWORD dwLineNum, PCWSTR pwzString, BOOL fCompactPath,
                                            LPCVOID pvReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCancelMsg(PCWSTR pwzCancelMsg, LPCVOID pvReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE Timer(DWORD dwTimerAction, LPCVOID pvReserved) = 0;
};
#else
typedef struct IProgressDialog IProgressDialog;
#endif

#endif
