@echo off
rem Closes FENWA's folder to everyone but the mailer's account and the
rem Administrators.  The folder holds the programs the mailer starts,
rem FENWA.SET with its passwords, FENWA.CNF, the index and the request
rem store with every caller's requests; a folder made below C:\ lets every
rem signed-in user write there by default, and so change what the mailer
rem runs and answers.
rem
rem   fenwa-protect.cmd FOLDER ACCOUNT
rem
rem Run it as an Administrator.  ACCOUNT is the account the mailer runs as
rem (a user such as FIDO\binkd, or SYSTEM for a service under LocalSystem).
rem The Administrators become the owner of the folder and of everything in
rem it; the folder then grants full control to the Administrators and
rem modify to ACCOUNT and inherits nothing; what is in it inherits from the
rem folder alone.
setlocal EnableExtensions DisableDelayedExpansion
set "icacls=%SystemRoot%\System32\icacls.exe"
rem The Administrators by their well-known SID: their name is translated.
set "admins=*S-1-5-32-544"

if "%~1"=="/?" goto usage
if "%~1"=="" goto usage
if "%~2"=="" goto usage
if not "%~3"=="" goto usage

set "folder=%~f1"
set "account=%~2"
if not exist "%folder%\*" (
  >&2 echo fenwa-protect: "%folder%" is not a folder
  exit /b 2
)
rem A drive's root would close the whole drive.
if "%folder:~-2%"==":\" goto root
if "%folder:~-1%"==":" goto root
rem "C:\FIDO\FENWA\" in quotes would end in an escaped quote for icacls.
if "%folder:~-1%"=="\" set "folder=%folder:~0,-1%"
rem Groups that take in every user would leave the folder as open as before
rem (a "for" list would take the SIDs' "*" for a file name pattern).
for %%G in ("Everyone" "Users" "Authenticated Users" "Guests" "INTERACTIVE") do (
  if /i "%account%"==%%G goto everyone
)
if /i "%account%"=="*S-1-1-0" goto everyone
if /i "%account%"=="*S-1-5-4" goto everyone
if /i "%account%"=="*S-1-5-11" goto everyone
if /i "%account%"=="*S-1-5-32-545" goto everyone
if /i "%account%"=="*S-1-5-32-546" goto everyone

echo fenwa-protect: %folder%: owner the Administrators, access the Administrators and %account% only
rem Each step checked with "if errorlevel": some cmd.exe workalikes run the
rem right side of "||" whatever the left side returned.
"%icacls%" "%folder%" /setowner %admins% /T /C /Q
if errorlevel 1 goto failed
rem Explicit grants go; the two are granted before inheritance is cut, so
rem that a misspelt account leaves the folder as it was.
"%icacls%" "%folder%" /reset /Q
if errorlevel 1 goto failed
"%icacls%" "%folder%" /grant:r "%admins%:(OI)(CI)F" "%account%:(OI)(CI)M" /Q
if errorlevel 1 goto failed
"%icacls%" "%folder%" /inheritance:r /Q
if errorlevel 1 goto failed
"%icacls%" "%folder%\*" /reset /T /C /Q
if errorlevel 1 goto failed
"%icacls%" "%folder%"
exit /b 0

:usage
echo Usage: fenwa-protect.cmd FOLDER ACCOUNT
echo Gives FOLDER (FENWA's folder, e.g. C:\FIDO\FENWA) to the Administrators and
echo lets only them and ACCOUNT (the account the mailer runs as) in.
echo Run it as an Administrator.
if "%~1"=="/?" exit /b 0
exit /b 2

:root
>&2 echo fenwa-protect: "%folder%" is a drive's root; name FENWA's own folder
exit /b 2

:everyone
>&2 echo fenwa-protect: "%account%" takes in every user; name the mailer's own account
exit /b 2

:failed
>&2 echo fenwa-protect: icacls failed on "%folder%"; run it as an Administrator, and check that "%account%" is an account
exit /b 1
