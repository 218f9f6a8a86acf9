// The default known-folder catalogue: the folders, identifiers, canonical names and
// categories that the system's manager lists, with the paths of a user named "user" on
// the layer's drive C, in the view of a 64-bit and of a 32-bit process.
//
// Differences from what the manager listed under Wine, where the layer follows Windows:
// each identifier is listed once (Wine lists Desktop and Favorites twice); paths have the
// letter case Windows gives (C:\Windows, C:\Users, SysWOW64); PrintersFolder is virtual
// and has no path (Wine gives it the system directory).
#include <optional>

#include "known_folders_internal.h"

namespace w32layer::detail {
namespace {

#define WINDIR u"C:\\Windows"
#define PROFILE u"C:\\Users\\user"
#define ROAMING PROFILE u"\\AppData\\Roaming"
#define LOCAL PROFILE u"\\AppData\\Local"
#define START_MENU ROAMING u"\\Microsoft\\Windows\\Start Menu"
#define PUBLIC u"C:\\Users\\Public"
#define PROGRAM_DATA u"C:\\ProgramData"
#define COMMON_START_MENU PROGRAM_DATA u"\\Microsoft\\Windows\\Start Menu"
#define PROGRAM_FILES u"C:\\Program Files"
#define PROGRAM_FILES_X86 u"C:\\Program Files (x86)"

constexpr KF_CATEGORY kVirtual = KF_CATEGORY_VIRTUAL;
constexpr KF_CATEGORY kFixed = KF_CATEGORY_FIXED;
constexpr KF_CATEGORY kCommon = KF_CATEGORY_COMMON;
constexpr KF_CATEGORY kPerUser = KF_CATEGORY_PERUSER;
constexpr const char16_t* kNone = nullptr;  // the folder has no path

struct Row {
  const KNOWNFOLDERID* id;
  const char16_t* name;
  KF_CATEGORY category;
  const char16_t* path;
  // The path a 32-bit process gets, where WOW64 gives it another one (kNone: no path).
  std::optional<const char16_t*> wow64_path = std::nullopt;
};

// In the order the system's manager lists them.
const Row kRows[] = {
    {&FOLDERID_Desktop, u"Desktop", kPerUser, PROFILE u"\\Desktop"},
    {&FOLDERID_InternetFolder, u"InternetFolder", kVirtual, kNone},
    {&FOLDERID_Programs, u"Programs", kPerUser, START_MENU u"\\Programs"},
    {&FOLDERID_ControlPanelFolder, u"ControlPanelFolder", kVirtual, kNone},
    {&FOLDERID_PrintersFolder, u"PrintersFolder", kVirtual, kNone},
    {&FOLDERID_Documents, u"Personal", kPerUser, PROFILE u"\\Documents"},
    {&FOLDERID_Favorites, u"Favorites", kPerUser, PROFILE u"\\Favorites"},
    {&FOLDERID_Startup, u"Startup", kPerUser, START_MENU u"\\Programs\\StartUp"},
    {&FOLDERID_Recent, u"Recent", kPerUser, ROAMING u"\\Microsoft\\Windows\\Recent"},
    {&FOLDERID_SendTo, u"SendTo", kPerUser, ROAMING u"\\Microsoft\\Windows\\SendTo"},
    {&FOLDERID_RecycleBinFolder, u"RecycleBinFolder", kVirtual, kNone},
    {&FOLDERID_StartMenu, u"Start Menu", kPerUser, START_MENU},
    {&FOLDERID_Music, u"My Music", kPerUser, PROFILE u"\\Music"},
    {&FOLDERID_Videos, u"My Video", kPerUser, PROFILE u"\\Videos"},
    {&FOLDERID_ComputerFolder, u"MyComputerFolder", kVirtual, kNone},
    {&FOLDERID_NetworkFolder, u"NetworkPlacesFolder", kVirtual, kNone},
    {&FOLDERID_NetHood, u"NetHood", kPerUser, ROAMING u"\\Microsoft\\Windows\\Network Shortcuts"},
    {&FOLDERID_Fonts, u"Fonts", kFixed, WINDIR u"\\Fonts"},
    {&FOLDERID_Templates, u"Templates", kPerUser, ROAMING u"\\Microsoft\\Windows\\Templates"},
    {&FOLDERID_CommonStartMenu, u"Common Start Menu", kCommon, COMMON_START_MENU},
    {&FOLDERID_CommonPrograms, u"Common Programs", kCommon, COMMON_START_MENU u"\\Programs"},
    {&FOLDERID_CommonStartup, u"Common Startup", kCommon, COMMON_START_MENU u"\\Programs\\StartUp"},
    {&FOLDERID_PublicDesktop, u"Common Desktop", kCommon, PUBLIC u"\\Desktop"},
    {&FOLDERID_RoamingAppData, u"AppData", kPerUser, ROAMING},
    {&FOLDERID_PrintHood, u"PrintHood", kPerUser, ROAMING u"\\Microsoft\\Windows\\Printer Shortcuts"},
    {&FOLDERID_LocalAppData, u"Local AppData", kPerUser, LOCAL},
    {&FOLDERID_InternetCache, u"Cache", kPerUser, LOCAL u"\\Microsoft\\Windows\\INetCache"},
    {&FOLDERID_Cookies, u"Cookies", kPerUser, LOCAL u"\\Microsoft\\Windows\\INetCookies"},
    {&FOLDERID_History, u"History", kPerUser, LOCAL u"\\Microsoft\\Windows\\History"},
    {&FOLDERID_ProgramData, u"Common AppData", kFixed, PROGRAM_DATA},
    {&FOLDERID_Windows, u"Windows", kFixed, WINDIR},
    {&FOLDERID_System, u"System", kFixed, WINDIR u"\\system32", WINDIR u"\\SysWOW64"},
    {&FOLDERID_ProgramFiles, u"ProgramFiles", kFixed, PROGRAM_FILES, PROGRAM_FILES_X86},
    {&FOLDERID_Pictures, u"My Pictures", kPerUser, PROFILE u"\\Pictures"},
    {&FOLDERID_Profile, u"Profile", kFixed, PROFILE},
    {&FOLDERID_SystemX86, u"SystemX86", kFixed, WINDIR u"\\SysWOW64"},
    {&FOLDERID_ProgramFilesX86, u"ProgramFilesX86", kFixed, PROGRAM_FILES_X86},
    {&FOLDERID_ProgramFilesCommon, u"ProgramFilesCommon", kFixed, PROGRAM_FILES u"\\Common Files", PROGRAM_FILES_X86 u"\\Common Files"},
    {&FOLDERID_ProgramFilesCommonX86, u"ProgramFilesCommonX86", kFixed, PROGRAM_FILES_X86 u"\\Common Files"},
    {&FOLDERID_CommonTemplates, u"Common Templates", kCommon, PROGRAM_DATA u"\\Microsoft\\Windows\\Templates"},
    {&FOLDERID_PublicDocuments, u"Common Documents", kCommon, PUBLIC u"\\Documents"},
    {&FOLDERID_CommonAdminTools, u"Common Administrative Tools", kCommon, COMMON_START_MENU u"\\Programs\\Administrative Tools"},
    {&FOLDERID_AdminTools, u"Administrative Tools", kPerUser, START_MENU u"\\Programs\\Administrative Tools"},
    {&FOLDERID_ConnectionsFolder, u"ConnectionsFolder", kVirtual, kNone},
    {&FOLDERID_PublicMusic, u"CommonMusic", kCommon, PUBLIC u"\\Music"},
    {&FOLDERID_PublicPictures, u"CommonPictures", kCommon, PUBLIC u"\\Pictures"},
    {&FOLDERID_PublicVideos, u"CommonVideo", kCommon, PUBLIC u"\\Videos"},
    {&FOLDERID_ResourceDir, u"ResourceDir", kFixed, WINDIR u"\\Resources"},
    {&FOLDERID_LocalizedResourcesDir, u"LocalizedResourcesDir", kFixed, kNone},
    {&FOLDERID_CommonOEMLinks, u"OEM Links", kCommon, kNone},
    {&FOLDERID_CDBurning, u"CD Burning", kPerUser, kNone},
    {&FOLDERID_AddNewPrograms, u"AddNewProgramsFolder", kVirtual, kNone},
    {&FOLDERID_AppUpdates, u"AppUpdatesFolder", kVirtual, kNone},
    {&FOLDERID_ChangeRemovePrograms, u"ChangeRemoveProgramsFolder", kVirtual, kNone},
    {&FOLDERID_ConflictFolder, u"ConflictFolder", kVirtual, kNone},
    {&FOLDERID_Contacts, u"Contacts", kPerUser, PROFILE u"\\Contacts"},
    {&FOLDERID_DeviceMetadataStore, u"Device Metadata Store", kCommon, kNone},
    {&FOLDERID_DocumentsLibrary, u"DocumentsLibrary", kPerUser, kNone},
    {&FOLDERID_Downloads, u"Downloads", kPerUser, PROFILE u"\\Downloads"},
    {&FOLDERID_Games, u"Games", kVirtual, kNone},
    {&FOLDERID_GameTasks, u"GameTasks", kPerUser, kNone},
    {&FOLDERID_HomeGroup, u"HomeGroupFolder", kVirtual, kNone},
    {&FOLDERID_ImplicitAppShortcuts, u"ImplicitAppShortcuts", kPerUser, kNone},
    {&FOLDERID_Libraries, u"Libraries", kPerUser, kNone},
    {&FOLDERID_Links, u"Links", kPerUser, PROFILE u"\\Links"},
    {&FOLDERID_LocalAppDataLow, u"LocalAppDataLow", kPerUser, PROFILE u"\\AppData\\LocalLow"},
    {&FOLDERID_MusicLibrary, u"MusicLibrary", kPerUser, kNone},
    {&FOLDERID_OriginalImages, u"Original Images", kPerUser, kNone},
    {&FOLDERID_PhotoAlbums, u"PhotoAlbums", kPerUser, kNone},
    {&FOLDERID_PicturesLibrary, u"PicturesLibrary", kPerUser, kNone},
    {&FOLDERID_Playlists, u"Playlists", kPerUser, kNone},
    {&FOLDERID_ProgramFilesX64, u"ProgramFilesX64", kFixed, PROGRAM_FILES, kNone},
    {&FOLDERID_ProgramFilesCommonX64, u"ProgramFilesCommonX64", kFixed, PROGRAM_FILES u"\\Common Files", kNone},
    {&FOLDERID_Public, u"Public", kFixed, PUBLIC},
    {&FOLDERID_PublicDownloads, u"CommonDownloads", kCommon, kNone},
    {&FOLDERID_PublicGameTasks, u"PublicGameTasks", kCommon, kNone},
    {&FOLDERID_PublicLibraries, u"PublicLibraries", kCommon, kNone},
    {&FOLDERID_PublicRingtones, u"CommonRingtones", kCommon, kNone},
    {&FOLDERID_QuickLaunch, u"Quick Launch", kPerUser, kNone},
    {&FOLDERID_RecordedTVLibrary, u"RecordedTVLibrary", kCommon, kNone},
    {&FOLDERID_Ringtones, u"Ringtones", kPerUser, kNone},
    {&FOLDERID_SampleMusic, u"SampleMusic", kCommon, kNone},
    {&FOLDERID_SamplePictures, u"SamplePictures", kCommon, kNone},
    {&FOLDERID_SamplePlaylists, u"SamplePlaylists", kCommon, kNone},
    {&FOLDERID_SampleVideos, u"SampleVideos", kCommon, kNone},
    {&FOLDERID_SavedGames, u"SavedGames", kPerUser, PROFILE u"\\Saved Games"},
    {&FOLDERID_SavedSearches, u"Searches", kPerUser, PROFILE u"\\Searches"},
    {&FOLDERID_SEARCH_CSC, u"CSCFolder", kVirtual, kNone},
    {&FOLDERID_SEARCH_MAPI, u"MAPIFolder", kVirtual, kNone},
    {&FOLDERID_SearchHome, u"SearchHomeFolder", kVirtual, kNone},
    {&FOLDERID_SidebarDefaultParts, u"Default Gadgets", kCommon, kNone},
    {&FOLDERID_SidebarParts, u"Gadgets", kPerUser, kNone},
    {&FOLDERID_SyncManagerFolder, u"SyncCenterFolder", kVirtual, kNone},
    {&FOLDERID_SyncResultsFolder, u"SyncResultsFolder", kVirtual, kNone},
    {&FOLDERID_SyncSetupFolder, u"SyncSetupFolder", kVirtual, kNone},
    {&FOLDERID_UserPinned, u"User Pinned", kPerUser, kNone},
    {&FOLDERID_UserProfiles, u"UserProfiles", kFixed, u"C:\\Users"},
    {&FOLDERID_UserProgramFiles, u"UserProgramFiles", kPerUser, kNone},
    {&FOLDERID_UserProgramFilesCommon, u"UserProgramFilesCommon", kPerUser, kNone},
    {&FOLDERID_UsersFiles, u"UsersFilesFolder", kVirtual, kNone},
    {&FOLDERID_UsersLibraries, u"UsersLibrariesFolder", kVirtual, kNone},
    {&FOLDERID_VideosLibrary, u"VideosLibrary", kPerUser, kNone},
};

#undef WINDIR
#undef PROFILE
#undef ROAMING
#undef LOCAL
#undef START_MENU
#undef PUBLIC
#undef PROGRAM_DATA
#undef COMMON_START_MENU
#undef PROGRAM_FILES
#undef PROGRAM_FILES_X86

// Common and per-user folders are defined relative to a parent folder: the nearest other
// folder whose path contains theirs.
void AddParents(KnownFolderCatalogue& folders) {
  for (auto& folder : folders) {
    if (!folder.path || (folder.category != kCommon && folder.category != kPerUser)) continue;
    const KnownFolderEntry* parent = nullptr;
    for (const auto& other : folders) {
      if (&other == &folder || !other.path) continue;
      const std::u16string& p = *other.path;
      const bool contains = folder.path->size() > p.size() &&
                            folder.path->starts_with(p) && (*folder.path)[p.size()] == u'\\';
      if (contains && (!parent || p.size() > parent->path->size())) parent = &other;
    }
    if (!parent) continue;
    folder.parent = parent->id;
    folder.relative_path = folder.path->substr(parent->path->size() + 1);
  }
}

KnownFolderCatalogue Build(KnownFolderView view) {
  KnownFolderCatalogue folders;
  folders.reserve(std::size(kRows));
  for (const Row& row : kRows) {
    KnownFolderEntry folder;
    folder.id = *row.id;
    folder.name = row.name;
    folder.category = row.category;
    const char16_t* path =
        view == KnownFolderView::Wow64 && row.wow64_path ? *row.wow64_path : row.path;
    if (path) folder.path = path;
    folders.push_back(std::move(folder));
  }
  AddParents(folders);
  return folders;
}

}  // namespace

std::shared_ptr<const KnownFolderCatalogue> DefaultKnownFolders(KnownFolderView view) {
  static const auto native = std::make_shared<const KnownFolderCatalogue>(
      Build(KnownFolderView::Native64));
  static const auto wow64 = std::make_shared<const KnownFolderCatalogue>(
      Build(KnownFolderView::Wow64));
  return view == KnownFolderView::Wow64 ? wow64 : native;
}

}  // namespace w32layer::detail
