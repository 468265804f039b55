import { readdirSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import importPlugin from 'eslint-plugin-import';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import { configs as tsConfigs } from 'typescript-eslint';

const webRoot = dirname(fileURLToPath(import.meta.url));
const appDir = join(webRoot, 'app');
const asConfigPath = (path) => `./${relative(webRoot, path).split('\\').join('/')}`;

// A screen is a folder under app/ holding a page.tsx; the root screen is app/page.tsx itself,
// the not-found screen app/not-found.tsx.
function screenFolders(dir = appDir) {
  const folders = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const folder = join(dir, entry.name);
    if (statSync(join(folder, 'page.tsx'), { throwIfNoEntry: false })) folders.push(folder);
    folders.push(...screenFolders(folder));
  }
  return folders;
}

// What belongs to one screen: its folder minus the folders of screens nested in it
// ("settings" owns settings/page.tsx but not settings/areas/).
function ownedPaths(folder, screens) {
  return readdirSync(folder, { withFileTypes: true })
    .map((entry) => join(folder, entry.name))
    .filter((path) => !screens.includes(path))
    .map(asConfigPath);
}

function screenIsolationZones() {
  const folders = screenFolders();
  const screens = [
    ['./app/page.tsx'],
    ['./app/not-found.tsx'],
    ...folders.map((folder) => ownedPaths(folder, folders)),
  ];
  // The frame and the route table import the screens, so a screen importing them is a cycle.
  const frame = ['./app/layout.tsx', './app/routes.tsx'];
  return screens.map((own, index) => ({
    target: own,
    from: [...frame, ...screens.filter((_, other) => other !== index).flat()],
    message: 'Screens never import each other; share code through core/ or components/.',
  }));
}

export default defineConfig(
  { ignores: ['out/', 'node_modules/', 'test-results/'] },
  js.configs.recommended,
  tsConfigs.strict,
  tsConfigs.stylistic,
  importPlugin.flatConfigs.recommended,
  importPlugin.flatConfigs.typescript,
  {
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
    },
    settings: {
      'import/resolver': {
        typescript: { project: './tsconfig.json' },
        node: true,
      },
    },
    rules: {
      'import/no-cycle': 'error',
      'import/no-restricted-paths': ['error', { zones: screenIsolationZones() }],
      'import/order': [
        'error',
        {
          groups: ['builtin', 'external', 'internal', ['parent', 'sibling', 'index']],
          pathGroups: [{ pattern: '@/**', group: 'internal' }],
          'newlines-between': 'always',
          alphabetize: { order: 'asc', caseInsensitive: true },
        },
      ],
      '@typescript-eslint/consistent-type-imports': 'error',
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    ignores: [
      'vite.config.ts',
      'vite.preview.config.ts',
      'vitest.browser.config.ts',
      'tools/**',
      'e2e/**',
    ],
    plugins: { 'react-hooks': reactHooks },
    languageOptions: { globals: globals.browser },
    rules: reactHooks.configs.recommended.rules,
  },
  {
    files: [
      'vite.config.ts',
      'vite.preview.config.ts',
      'vitest.browser.config.ts',
      'eslint.config.js',
      'tools/**',
      'e2e/**',
    ],
    languageOptions: { globals: globals.node },
  },
);
