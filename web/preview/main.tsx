/**
 * The UI kit on one page, inside the real frame: for developing the kit (`npm run dev`, then
 * /preview/) and for the browser suite's screenshots of dialogs, toasts and the tour, which no
 * screen shows yet. Never part of the app's bundle.
 */
import '@fontsource-variable/inter';
import './preview.css';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { createBrowserRouter } from 'react-router';
import { RouterProvider } from 'react-router/dom';

import Layout from '@/app/layout';

import { Gallery } from './gallery';

const container = document.getElementById('root');
if (!container) throw new Error('The page has no #root element to render the preview into.');

const router = createBrowserRouter(
  [
    {
      path: '/',
      Component: Layout,
      children: [
        { index: true, Component: Gallery },
        { path: '*', Component: Gallery },
      ],
    },
  ],
  { basename: '/preview' },
);

createRoot(container).render(
  <StrictMode>
    <RouterProvider router={router} />
  </StrictMode>,
);
